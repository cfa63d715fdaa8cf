/*
 * Reseeds the generator from all 64 bits of the double, low half first, so a seed's fraction
 * counts too.
 */
#include "host/random.h"

#include <cstdint>
#include <cstring>

namespace zarvo {

void UniformSource::Seed(double seed) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof seed);
    std::memcpy(&bits, &seed, sizeof bits);
    std::seed_seq sequence{static_cast<std::uint32_t>(bits),
                           static_cast<std::uint32_t>(bits >> 32)};
    engine_.seed(sequence);
}

}  // namespace zarvo
