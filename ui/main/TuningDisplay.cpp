/*
 * Pure arithmetic for the frequency display, with no state of its own. It captions steps, maps
 * steps to digits and back, wraps table indexes, zeroes a unit group and reads a dial's direction.
 */
#include "ui/main/TuningDisplay.h"

#include "core/Numeric.h"
#include "core/PublicFuncs.h"

#include <algorithm>
#include <cmath>

namespace TuningDisplay {

double PlaceValue(int digit) { return std::pow(10.0, 8 - digit); }

std::string TuneRateCaption(int digit, double step)
{
    if (digit < 0)
        return {};
    // Digits 0–1 show whole megahertz, 2–4 kilohertz, 5–7 hertz and 8 tenths. A step of 25000 at
    // digit 3 reads "x 2.5 KHz".
    if (digit <= 1)
        return "x " + Numeric::Str(Numeric::Int(step / 10000000)) + " MHz";
    if (digit <= 4)
        return "x " + Numeric::Str(step / 10000) + " KHz";
    if (digit <= 7)
        return "x " + Numeric::Str(step / 10) + " Hz";
    return "x " + Numeric::Str(step) + " dHz";
}

std::string TuningStepEntry(int32_t step)
{
    const double value = step;
    // The ranges share their ends: 10000 takes the KHz branch ("1 KHz") and 10 the Hz branch ("1
    // Hz").
    if (step >= 10000 && step <= 100000)
        return PublicFuncs::PadString(Numeric::Str(value / 10000) + " KHz", 7, " ");
    if (step >= 10 && step <= 10000)
        return PublicFuncs::PadString(Numeric::Str(value / 10) + " Hz", 6, " ");
    if (step >= 0 && step <= 10)
        return PublicFuncs::PadString(Numeric::Str(step) + " dHz", 7, " ");
    return Numeric::Str(step);
}

DigitAndMultiplier StepDigit(int32_t step)
{
    int digit = DigitCount - 1;
    // This climbs from the tenths digit while the next place still fits. For 90000 (9 kHz), 10^4
    // fits and 10^5 does not, giving digit 4 with multiplier 9.
    while (digit > 0 && PlaceValue(digit - 1) <= step)
        --digit;
    return {digit, static_cast<float>(step / PlaceValue(digit))};
}

int32_t WrapIndex(int32_t index, int32_t count)
{
    // An index past the end goes to 0, however far past, and a negative one goes to the last
    // entry.
    if (index > count - 1)
        return 0;
    if (index < 0)
        return count - 1;
    return index;
}

std::string ZeroUnitGroup(std::string digits, int unit)
{
    struct Group
    {
        size_t first, length;
    };
    static constexpr Group groups[] = {{0, 2}, {2, 3}, {5, 3}};
    if (unit < 0 || unit > 2)
        return digits;
    const Group group = groups[unit];
    for (size_t at = group.first; at < group.first + group.length && at < digits.size(); ++at)
        digits[at] = '0';
    return digits;
}

int DigitOfStep(double step)
{
    if (!(step > 0))
        return DigitCount - 1;
    // A step of 30000 gives 8 - 4.48 ≈ 3.52, which rounds to digit 4. NaN fails the test above and
    // gets the tenths digit.
    const double digit = std::nearbyint(8 - std::log10(step));
    return static_cast<int>(std::clamp(digit, 0.0, double(DigitCount - 1)));
}

int DialDirection(int previous, int current, int min, int max, bool wrap)
{
    int64_t change = int64_t{current} - previous;
    const int64_t positions = int64_t{max} - min + 1;
    if (wrap && positions > 1) {
        // The change is taken the shorter way round. On 0..99, going from 99 to 0 is -99, which
        // becomes +1.
        change %= positions;
        if (change > positions / 2)
            change -= positions;
        else if (change < -(positions / 2))
            change += positions;
    }
    return change > 0 ? 1 : change < 0 ? -1 : 0;
}

} // namespace TuningDisplay
