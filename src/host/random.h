// The show's chance, the same on every host for the same seed.
#pragma once

#include <random>

namespace zarvo {

// Uniform values in [0, 1) with 24 bits each: never 1.0, whatever the float
// rounding, so floor(Random() * n) always stays below n.
class UniformSource {
public:
    void Seed(double seed);
    float Next() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }

private:
    std::mt19937 engine_{5489u};
};

}  // namespace zarvo
