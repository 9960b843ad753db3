#include "image/interleave.hpp"

#include "image/simd.hpp"

#if defined(VEXLORA_SSE2)
#include <emmintrin.h>
#endif

namespace vexlora::detail {

void interleave_row(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, std::size_t count,
                    std::uint8_t* out) {
    std::size_t x = 0;
#if defined(VEXLORA_SSE2)
    // NOLINTBEGIN(portability-simd-intrinsics): SSE2 is part of every x86-64; others take the loop below.
    // 16 pixels a step, as RGB0 words squeezed to 3 bytes each. Every store writes 2
    // bytes past its 6, into the pixel after, which is written later: hence a pixel
    // must follow the step.
    const __m128i zero = _mm_setzero_si128();
    const auto squeeze_and_store = [](__m128i pixels, std::uint8_t* at) {
        // Of each 64-bit pair of pixels, the second moves down by a byte onto the first's zero.
        const __m128i first = _mm_srli_epi64(_mm_slli_epi64(pixels, 40), 40);
        const __m128i second = _mm_slli_epi64(_mm_srli_epi64(pixels, 32), 24);
        const __m128i both = _mm_or_si128(first, second);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), both);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 6), _mm_srli_si128(both, 8));
    };
    for (; x + 16 < count; x += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
        const __m128i rg_low = _mm_unpacklo_epi8(r, g);
        const __m128i rg_high = _mm_unpackhi_epi8(r, g);
        const __m128i b_low = _mm_unpacklo_epi8(b, zero);
        const __m128i b_high = _mm_unpackhi_epi8(b, zero);
        std::uint8_t* at = out + 3 * x;
        squeeze_and_store(_mm_unpacklo_epi16(rg_low, b_low), at);
        squeeze_and_store(_mm_unpackhi_epi16(rg_low, b_low), at + 12);
        squeeze_and_store(_mm_unpacklo_epi16(rg_high, b_high), at + 24);
        squeeze_and_store(_mm_unpackhi_epi16(rg_high, b_high), at + 36);
    }
    // NOLINTEND(portability-simd-intrinsics)
#endif
    for (; x < count; ++x) {
        out[3 * x] = red[x];
        out[3 * x + 1] = green[x];
        out[3 * x + 2] = blue[x];
    }
}

}  // namespace vexlora::detail
