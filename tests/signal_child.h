// How the signal tests' child process ends by itself (tests/signal_child.cpp).
#pragma once

namespace zarvo::testing {

constexpr int kHeardClose = 10;  // a close request came
constexpr int kLivedOn = 11;     // its standard input closed and nothing had come
constexpr char kChildReady = 'r';  // written once its signals are in place

}  // namespace zarvo::testing
