#pragma once

#include "DspTestSignals.h"
#include "core/MainWindowValues.h"
#include "core/RuntimeError.h"
#include "dsp/AGCAndOutputLevel.h"
#include "dsp/Demodulators.h"
#include "dsp/DoDSP.h"
#include "dsp/DoDSPIQ.h"
#include "dsp/FilterObjects.h"
#include "dsp/MakeFilters.h"
#include "dsp/ModeChange.h"
#include "dsp/QELVO.h"
#include "dsp/ReceiveLinks.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

// The receive chain as power on leaves it: fresh filter objects, the sideband, phasing and
// AF filters on and designed for the AF band, the IF filter off, AGC off (its gain ceiling
// at the default) at unit output level, nothing connected. Run streams synthesized blocks
// through a chain.
struct ReceiveChainRig
{
    using Signal = std::function<double(int64_t)>;   // sample value at a stream position

    int64_t position = 0;

    explicit ReceiveChainRig(int32_t demodMode, int32_t filterLo = 300, int32_t filterHi = 2300)
    {
        CreateFilterObjects();
        FFTReal.Points = SpectrumPoints;
        FFTReal.FFTInit(FFTReal.Points);
        ReceiveLinks::SpectrumAnalyser = nullptr;
        ReceiveLinks::TunedFrequency = nullptr;
        ReceiveLinks::SetSoundCardAttenuation = nullptr;
        DemodMode = demodMode;
        IQModeOn = IQSelectUpper = HiSideLoOn = InDSP = DynFilterActive = AGCOn = NBOn = false;
        VFOControl = true;
        RITOffset = 0;
        NotchType = NotchTypeEnum::AF;
        IFFilterMode = IFFilterModeEnum::Track;
        FilterLo = filterLo;
        FilterHi = filterHi;
        SetIF(12000);
        OutputAttenuation = NRLevel = 0.0f;
        FMLastPhase = 0.0f;
        IQShiftPhase = 0.0;
        BCHistory.fill(0.0f);
        DetectorDCBlock = {};
        NotchOverlap.fill(0.0f);
        PeakBinIndex = 0;
        ApplyAGCAttack(25);
        ApplyAGCDecay(50);
        ApplyAGCMaxGain(AGCMaxGainDefault);
        AGCDelayLine.fill(0.0f);
        FillAGCDelayLine();
        AGCLastGain = 0.0f;
        AGCRestart = false;
        ForgetBlockMode();
        for (clsFFTFilter* filter : {&AFFilter, &SSBFilterI, &SSBFilterQ, &PhaseFilterI, &PhaseFilterQ})
            filter->Active = true;
        MakeFilters();
    }

    static void SetIF(int32_t hertz)
    {
        IFFreq = hertz;
        NCOPhaseInc = PhaseIncrementFor(hertz);
    }

    // Streams blocks through DoDSP, or DoDSPIQ when q is given; returns the last two outputs.
    std::vector<float> Run(const Signal& i, const Signal& q = nullptr, int blocks = 8)
    {
        std::vector<float> out;
        std::vector<int16_t> left(BlockSize), right(BlockSize);
        for (int b = 0; b < blocks; ++b, position += BlockSize) {
            for (int k = 0; k < BlockSize; ++k) {
                left[k] = static_cast<int16_t>(std::lround(i(position + k)));
                right[k] = q ? static_cast<int16_t>(std::lround(q(position + k))) : 0;
            }
            q ? DoDSPIQ(left, right, BlockSize) : DoDSP(left, right, BlockSize);
            if (b >= blocks - 2)
                out.insert(out.end(), left.begin(), left.end());
        }
        return out;
    }

    // Streams blocks as Run does and returns every block's output.
    std::vector<float> RunAll(const Signal& i, const Signal& q, int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b) {
            const std::vector<float> block = Run(i, q, 1);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
};

namespace ChainTest {

inline double Radians(double hz, int64_t n)
{
    return 2.0 * DspTest::Pi * hz * static_cast<double>(n) / DspTest::SampleRate;
}

inline ReceiveChainRig::Signal Tone(double hz, double amplitude)
{
    return [=](int64_t n) { return amplitude * std::cos(Radians(hz, n)); };
}

inline ReceiveChainRig::Signal AMSignal(double carrierHz, double amplitude, double depth, double toneHz)
{
    return [=](int64_t n) {
        return amplitude * (1.0 + depth * std::cos(Radians(toneHz, n))) * std::cos(Radians(carrierHz, n));
    };
}

// A carrier at hz whose amplitude follows envelope; quadrature gives the Q channel of an I/Q
// receiver for it.
inline ReceiveChainRig::Signal Keyed(double hz, const std::function<double(int64_t)>& envelope, bool quadrature = false)
{
    return [=](int64_t n) {
        return envelope(n) * (quadrature ? std::sin(Radians(hz, n)) : std::cos(Radians(hz, n)));
    };
}

// The amplitude of a tone at dBFS decibels below full scale (32767).
inline double AtDBFS(double dbfs)
{
    return 32767.0 * std::pow(10.0, dbfs / 20.0);
}

// Gaussian noise of the given rms, the same at every call for a seed.
inline ReceiveChainRig::Signal Noise(double rms, unsigned seed, int blocks)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> gauss(0.0, rms);
    std::vector<double> samples(static_cast<size_t>(blocks) * BlockSize);
    for (double& sample : samples)
        sample = gauss(generator);
    return [samples = std::move(samples)](int64_t n) { return samples.at(static_cast<size_t>(n)); };
}

// The samples of out from second from to second to.
inline std::vector<float> Seconds(const std::vector<float>& out, double from, double to)
{
    const auto at = [&](double seconds) {
        return out.begin() + std::clamp<std::ptrdiff_t>(std::lround(seconds * DspTest::SampleRate), 0,
                                                         static_cast<std::ptrdiff_t>(out.size()));
    };
    return {at(from), at(to)};
}

inline double Mean(const std::vector<float>& out)
{
    double sum = 0.0;
    for (const float sample : out)
        sum += sample;
    return sum / static_cast<double>(out.size());
}

inline double Rms(const std::vector<float>& out)
{
    double power = 0.0;
    for (const float sample : out)
        power += static_cast<double>(sample) * sample;
    return std::sqrt(power / static_cast<double>(out.size()));
}

// The amplitude of the output's strongest spectral line (its DC bin and the one beside it
// left out), from a Hann-windowed transform of the whole output.
inline double StrongestLine(const std::vector<float>& out)
{
    const size_t n = out.size();
    std::vector<std::complex<double>> windowed(n);
    double windowSum = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * DspTest::Pi * static_cast<double>(k) / static_cast<double>(n));
        windowed[k] = w * out[k];
        windowSum += w;
    }
    const std::vector<std::complex<double>> roots = DspTest::UnitRoots(n, -1);
    double strongest = 0.0;
    for (size_t bin = 2; bin < n / 2; ++bin)
        strongest = std::max(strongest, 2.0 * std::abs(DspTest::DirectBin(windowed, roots, bin)) / windowSum);
    return strongest;
}

inline double ToneAmplitude(const std::vector<float>& out, double hz)
{
    return DspTest::FitTone(out.data(), static_cast<int>(out.size()), hz, 0, 1.0).gain;
}

// The share of the output's power that a tone carries (the output has no DC); above one
// half, the tone is the strongest component.
inline double ToneShare(const std::vector<float>& out, double hz)
{
    double power = 0.0;
    for (const float sample : out)
        power += static_cast<double>(sample) * sample;
    const double amplitude = ToneAmplitude(out, hz);
    return amplitude * amplitude / 2.0 / (power / static_cast<double>(out.size()));
}

} // namespace ChainTest
