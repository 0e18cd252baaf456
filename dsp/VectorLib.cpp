/*
 * Element-wise loops over raw pointers and a count, used by the receive chains for conversions,
 * arithmetic, reductions and thresholds. Each function works on its own and keeps no state between
 * calls. A count of zero or below runs no loop iteration. Where a function returns a value, that
 * value is then its starting value: 0 for the sums, index 0 for MaxIndex_S, and an explicit 0 for
 * the maximum functions. FloatToInt16_S_2 is the one step that reports a problem with the input,
 * and it does so by returning the number of NaN samples it wrote as 0.
 */
#include "dsp/VectorLib.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Element-wise arithmetic, conversions and reductions. Plain loops over restrict
// pointers, which the compiler vectorises.
namespace VectorLib {

void Int16ToFloat_S_2(const int16_t* __restrict src, float* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = src[i];
}

// Returns the NaN count so the caller can report zeroed samples instead of losing them silently.
int32_t FloatToInt16_S_2(const float* __restrict src, int16_t* __restrict dst, int32_t n)
{
    int32_t nans = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float value = src[i];
        // NaN is tested before clamping because std::clamp gives no defined limit for NaN.
        if (std::isnan(value)) {
            dst[i] = 0;
            ++nans;
            continue;
        }
        // nearbyint rounds half to even in the default rounding mode.
        const float clamped = std::clamp(value, -32768.0f, 32767.0f);
        dst[i] = static_cast<int16_t>(std::nearbyint(clamped));
    }
    return nans;
}

void DoubleToSingle_D_2(const double* __restrict src, float* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = static_cast<float>(src[i]);
}

void DeInterlace_S_2(const float* __restrict src, float* __restrict even, float* __restrict odd, int32_t n)
{
    // n / 2 pairs are read, so an odd n leaves the last source element unread: n = 5 fills
    // even[0..1] and odd[0..1].
    for (int32_t m = 0; m < n / 2; ++m) {
        even[m] = src[2 * m];
        odd[m] = src[2 * m + 1];
    }
}

void Interlace_S_2(const float* __restrict even, const float* __restrict odd, float* __restrict dst, int32_t n)
{
    for (int32_t m = 0; m < n / 2; ++m) {
        dst[2 * m] = even[m];
        dst[2 * m + 1] = odd[m];
    }
}

void SetMemory_S(float* dst, int32_t n, float value)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = value;
}

void ShiftVectorRight_S_1(float* v, int32_t n)
{
    // The loop runs from the top down so that each element is copied before it is overwritten.
    for (int32_t k = n - 1; k >= 0; --k)
        v[k + 1] = v[k];
}

void VectorRamp_S_1(float start, float end, float* dst, int32_t n)
{
    // With n of 0 or below, dst is not touched at all.
    if (n <= 0)
        return;
    if (n == 1) {
        dst[0] = start;
        return;
    }
    // The step is taken in double so the small float differences do not add up along the ramp. For
    // start 0, end 1 and n 5 the step is 0.25, giving 0, 0.25, 0.5, 0.75 and 1.
    const double step = (static_cast<double>(end) - start) / (n - 1);
    for (int32_t i = 0; i < n - 1; ++i)
        dst[i] = static_cast<float>(start + step * i);
    // The last point is written as end itself, so rounding in the step can never leave the ramp
    // short of its end.
    dst[n - 1] = end;
}

void Add_S_2(const float* __restrict src, float* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] += src[i];
}

void Add_S_3(const float* __restrict a, const float* __restrict b, float* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}

void Sub_S_3(const float* __restrict a, const float* __restrict b, float* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = a[i] - b[i];
}

void Sub_S_1(float value, float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        v[i] -= value;
}

void Add_S_1(float value, float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        v[i] += value;
}

void Mpy_S_1(float value, float* dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] *= value;
}

void Mpy_S_2(const float* __restrict src, float* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] *= src[i];
}

void Mpy_S_3(const float* __restrict a, const float* __restrict b, float* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}

void Mpy_D_1(double value, double* dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] *= value;
}

void Mpy_D_2(const double* __restrict src, double* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] *= src[i];
}

void Abs_S_1(float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        v[i] = std::fabs(v[i]);
}

void Sqr_S_1(float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        v[i] *= v[i];
}

void Sqrt_S_1(float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        v[i] = std::sqrt(v[i]);
}

void Sqr_S_2(const float* __restrict src, float* __restrict dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = src[i] * src[i];
}

float Sum_S_1(const float* v, int32_t n)
{
    // Summed in double: a block of 2048 squared 16-bit samples loses digits in single.
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i)
        sum += v[i];
    return static_cast<float>(sum);
}

double Sum_D_1(const double* v, int32_t n)
{
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i)
        sum += v[i];
    return sum;
}

int64_t Sum_Int16_1(const int16_t* v, int32_t n)
{
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += v[i];
    return sum;
}

int64_t Sum_Int32_1(const int32_t* v, int32_t n)
{
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += v[i];
    return sum;
}

float MaxValue_S(const float* v, int32_t n)
{
    return n > 0 ? v[MaxIndex_S(v, n)] : 0.0f;
}

int16_t MaxValue_16(const int16_t* v, int32_t n)
{
    return n > 0 ? *std::max_element(v, v + n) : int16_t{0};
}

float MaxValueAbs_S(const float* v, int32_t n)
{
    float largest = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(v[i]));
    return largest;
}

int32_t MaxIndex_S(const float* v, int32_t n)
{
    int32_t best = 0;
    for (int32_t i = 1; i < n; ++i) {
        // The strict greater-than keeps the first of several equal maxima. With n of 1 or below
        // the result is 0.
        if (v[i] > v[best])
            best = i;
    }
    return best;
}

void HiThresh_S_1(float* v, float x, float y, int32_t n)
{
    // The comparison is strict, so a value equal to x stays as it is.
    for (int32_t i = 0; i < n; ++i)
        v[i] = v[i] > x ? y : v[i];
}

void LowThresh_S_1(float* v, float x, float y, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        v[i] = v[i] < x ? y : v[i];
}

void LowThreshFract_S_1(float* v, float level, float fraction, int32_t n)
{
    // With level 10 and fraction 0.5, a value of 4 becomes 2 while 12 stays unchanged.
    for (int32_t i = 0; i < n; ++i)
        v[i] = v[i] < level ? v[i] * fraction : v[i];
}

void CallBack(Routine routine)
{
    if (routine)
        routine();
}

} // namespace VectorLib
