// An exponential function for the per-record code of the data passes: e^x
// by table and polynomial, inlined, for one argument or for two at once (the
// likelihood pass of the Poisson model under the log link forms the means of
// two records side by side).
//
// e^x = 2^m · 2^(j/128) · e^r, with x = (128m + j) ln 2/128 + r and
// |r| <= ln 2/256. The table holds 2^(j/128) to more than double precision
// (a head and a tail); e^r − 1 is its Taylor polynomial of degree 6, whose
// truncation error r^7/5040 < 1e-21 is far below the double precision. The
// result is within 0.51 units in the last place of the exact value (the
// final rounding, 0.5, plus the roundings of the small correction term), the
// accuracy of the C library's exp: the two differ in the last bit of about
// one argument in a thousand (tests/host_math/ExpTest.cpp measures both).
//
// The pair form runs the same operations in the same order on both halves of
// a vector register: each of its results is the one-argument result, bit for
// bit, so that which records of a pass are paired changes nothing.
//
// The fast path covers [kExpFastLower, kExpFastUpper], where the result is a
// normal double; outside it (and for NaN) Exp calls std::exp.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace MCExp {

inline constexpr int kTableBits = 7;
inline constexpr int kTableSize = 1 << kTableBits;
inline constexpr double kExpFastLower = -708.0;
inline constexpr double kExpFastUpper = 709.0;

struct Table {
  double fHead[kTableSize];  // 2^(j/128) rounded to double
  double fTail[kTableSize];  // 2^(j/128) − head, rounded
};
// Filled once, at the first use.
const Table& GetTable();

inline bool IsOnFastPath(double x) { return x >= kExpFastLower && x <= kExpFastUpper; }

namespace Detail {
// 128/ln 2; ln 2/128 = head + tail, the head with 33 significant bits so
// that k · head is exact for |k| < 2^20 (and x − k · head exact, the two
// being within a factor 2 of each other); 1.5 · 2^52, whose addition rounds
// a double of magnitude below 2^51 to an integer (to nearest).
inline constexpr double kInvLn2N = 0x1.71547652b82fep+7;
inline constexpr double kLn2Head = 0x1.62e42fefp-8;
inline constexpr double kLn2Tail = 0x1.473de6af278edp-41;
inline constexpr double kShift = 0x1.8p52;
// The coefficients of e^r − 1 after r.
inline constexpr double kC2 = 0.5;
inline constexpr double kC3 = 1.0 / 6.0;
inline constexpr double kC4 = 1.0 / 24.0;
inline constexpr double kC5 = 1.0 / 120.0;
inline constexpr double kC6 = 1.0 / 720.0;
// The bits of 1.0 (exponent bias 1023 in place).
inline constexpr uint64_t kOneBits = uint64_t{1023} << 52;
} // namespace Detail

// e^x for x on the fast path.
inline double ExpFast(double x, const Table& table) {
  using namespace Detail;
  const double shifted = x * kInvLn2N + kShift;
  const double kd = shifted - kShift;  // k = round(128 x / ln 2), |k| <= 131072
  // k from the low bits of the shifted value: they hold 2^51 + k.
  const int64_t k = static_cast<int64_t>(std::bit_cast<uint64_t>(shifted) - std::bit_cast<uint64_t>(kShift));
  const double r = (x - kd * kLn2Head) - kd * kLn2Tail;
  const int64_t j = k & (kTableSize - 1);
  // 2^m, k = 128m + j: m in the exponent field, in two's complement
  // arithmetic (a normal double for the m of the fast path, −1022..1023).
  const double scale = std::bit_cast<double>(static_cast<uint64_t>(k - j) * (uint64_t{1} << 45) + kOneBits);
  // e^r − 1 in Estrin's order: the products run side by side, not in a
  // chain of one multiplication and addition per degree.
  const double r2 = r * r;
  const double p = r + r2 * (kC2 + r * kC3) + (r2 * r2) * ((kC4 + r * kC5) + r2 * kC6);
  const double head = table.fHead[j];
  const double value = head + (table.fTail[j] + head * p);
  // The product is exact: the result is normal on the fast path.
  return value * scale;
}

inline double Exp(double x, const Table& table) {
  if (!IsOnFastPath(x)) return std::exp(x);
  return ExpFast(x, table);
}

inline double Exp(double x) { return Exp(x, GetTable()); }

// e^x0 and e^x1, each equal to Exp of its argument.
inline void Exp2(double x0, double x1, const Table& table, double& e0, double& e1) {
#if defined(__SSE2__)
  using namespace Detail;
  if (!IsOnFastPath(x0) || !IsOnFastPath(x1)) {
    e0 = Exp(x0, table);
    e1 = Exp(x1, table);
    return;
  }
  const __m128d x = _mm_set_pd(x1, x0);
  const __m128d shift = _mm_set1_pd(kShift);
  const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(kInvLn2N)), shift);
  const __m128d kd = _mm_sub_pd(shifted, shift);
  const __m128i k = _mm_sub_epi64(_mm_castpd_si128(shifted), _mm_castpd_si128(shift));
  const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(kd, _mm_set1_pd(kLn2Head))),
                               _mm_mul_pd(kd, _mm_set1_pd(kLn2Tail)));
  const __m128i j = _mm_and_si128(k, _mm_set1_epi64x(kTableSize - 1));
  const __m128i scaleBits = _mm_add_epi64(_mm_slli_epi64(_mm_sub_epi64(k, j), 45),
                                          _mm_set1_epi64x(static_cast<int64_t>(kOneBits)));
  const __m128d r2 = _mm_mul_pd(r, r);
  const __m128d low = _mm_add_pd(r, _mm_mul_pd(r2, _mm_add_pd(_mm_set1_pd(kC2), _mm_mul_pd(r, _mm_set1_pd(kC3)))));
  const __m128d high = _mm_add_pd(_mm_add_pd(_mm_set1_pd(kC4), _mm_mul_pd(r, _mm_set1_pd(kC5))),
                                  _mm_mul_pd(r2, _mm_set1_pd(kC6)));
  const __m128d p = _mm_add_pd(low, _mm_mul_pd(_mm_mul_pd(r2, r2), high));
  const int64_t j0 = _mm_cvtsi128_si64(j);
  const int64_t j1 = _mm_cvtsi128_si64(_mm_unpackhi_epi64(j, j));
  const __m128d head = _mm_set_pd(table.fHead[j1], table.fHead[j0]);
  const __m128d tail = _mm_set_pd(table.fTail[j1], table.fTail[j0]);
  const __m128d value = _mm_add_pd(head, _mm_add_pd(tail, _mm_mul_pd(head, p)));
  const __m128d e = _mm_mul_pd(value, _mm_castsi128_pd(scaleBits));
  e0 = _mm_cvtsd_f64(e);
  e1 = _mm_cvtsd_f64(_mm_unpackhi_pd(e, e));
#else
  e0 = Exp(x0, table);
  e1 = Exp(x1, table);
#endif
}

} // namespace MCExp
