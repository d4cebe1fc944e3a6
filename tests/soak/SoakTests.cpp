/*
 * Soak-tests the processor for 150 seconds of audio at each of three sample rates. HostileInput
 * feeds blocks of random length that mix ordinary signals with NaN, infinities, denormals and huge
 * values. Between blocks, parameters either take a random walk or are pinned to their harshest
 * settings. After every block the output must be finite and stay within a fixed bound. At each
 * simulated editor tick the meters are drained and range-checked, and every parameter must still
 * read inside [0, 1].
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

using namespace testing_helpers;

namespace
{
// Total audio per sample rate; at 44100 Hz the loop covers 6 615 000 samples.
constexpr double soakSeconds = 150.0;
// Blocks run from 1 to this many samples, so they never exceed what prepareToPlay announced.
constexpr int preparedBlockSize = 512;
// Gap between meter reads; at 44100 Hz this is (int) 1455.3, so 1455 samples.
constexpr double editorTickSeconds = 0.033;

// The sanitised input is at most 1000; the loudest settings (+24 dB makeup, the echo at 95 %, the
// fullest plate, +12 dB output) make about 14 000 of it. A stage that runs away (a feedback loop
// above unity, a filter that blows up) passes this bound within seconds.
constexpr float outputBound = 1.0e5f;

// The sanitised input peaks at +60 dB, which the compressor's side-chain high-pass may overshoot on
// a full-scale square to about +66 dB: 106 dB over the lowest threshold, at most 0.95 of it taken.
constexpr float deepestGainReductionDb = -110.0f;

/** What the host feeds in: stretches of ordinary and hostile input of random length. */
class HostileInput
{
public:
    // Seeded from the caller, so each rate replays the same input on every run.
    HostileInput (double rate, int seed) : sampleRate (rate), random (seed) {}

    void fill (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // remaining starts at 0, so the first sample opens a stretch; a stretch may end in the
            // middle of a block.
            if (--remaining <= 0)
                startNextStretch();

            // One shared phase in [0, 1), advanced once per frame rather than once per channel.
            phase += phaseStep;
            phase -= std::floor (phase);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, nextSample (c));
        }
    }

private:
    enum class Kind { noise, tone, silence, notANumber, infinities, direct, square, mixedGarbage, tiny };

    void startNextStretch()
    {
        // nextInt (9) reaches all nine kinds; mixedGarbage is index 7 and is handled by the
        // default branch.
        kind = (Kind) random.nextInt (9);
        // Length is one sample plus 0.02 to 0.82 s; at 44100 Hz that gives 883 up to just under 36
        // 163 samples.
        remaining = 1 + (int) (sampleRate * (0.02 + random.nextDouble() * 0.8));
        // Gives a linear level between 1 and just above 0.001 (0 to -60 dB).
        level = std::pow (10.0f, -3.0f * random.nextFloat());
        // Tone frequency from 20 Hz to just under 12 020 Hz, expressed as cycles per sample.
        phaseStep = (20.0 + random.nextDouble() * 12000.0) / sampleRate;

        const float extremes[] = { 1.0f, -1.0f, 1000.0f, -1000.0f, 1.0e30f };
        // direct may draw all five values, including 1.0e30; square draws only the first four, so
        // it peaks at ±1000.
        if (kind == Kind::direct || kind == Kind::square)
            level = extremes[random.nextInt (kind == Kind::direct ? 5 : 4)];
    }

    float nextSample (int channel)
    {
        constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
        constexpr auto infinity = std::numeric_limits<float>::infinity();

        switch (kind)
        {
            case Kind::noise:        return (random.nextFloat() * 2.0f - 1.0f) * level;
            // Adding the channel index as a phase offset makes the two channels differ.
            case Kind::tone:         return level * (float) std::sin (juce::MathConstants<double>::twoPi * phase + channel);
            case Kind::silence:      return 0.0f;
            case Kind::notANumber:   return nan;
            case Kind::infinities:   return random.nextBool() ? infinity : -infinity;
            case Kind::direct:       return level;
            case Kind::square:       return phase < 0.5 ? level : -level;
            // Smaller than the smallest normal float, so this is a denormal.
            case Kind::tiny:         return 1.0e-40f * (random.nextBool() ? 1.0f : -1.0f);
            case Kind::mixedGarbage:
            default:
            {
                // 3.0e38 is close to the largest finite float.
                const float choices[] = { nan, infinity, -infinity, 1.0f, -1.0f, 0.0f, 3.0e38f };
                return choices[random.nextInt (7)];
            }
        }
    }

    double sampleRate;
    juce::Random random;
    Kind kind = Kind::silence;
    int remaining = 0;
    float level = 0.0f;
    double phase = 0.0, phaseStep = 0.0;
};

/** Moves parameters the way a wild automation lane would, range ends, values past them and
    values that are not numbers included. */
void automateAtRandom (MarnelAudioProcessor& processor, juce::Random& random, float probability)
{
    for (auto* parameter : processor.getParameters())
    {
        // Parameters that are not ranged are skipped, and each ranged one is moved with the given
        // chance per call.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || random.nextFloat() >= probability)
            continue;

        // The ends, values past them, infinities and NaN now and then, else anywhere between.
        const float extremes[] = { 0.0f, 1.0f, -0.5f, 1.5f, std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
        // Choices 0 to 6 pick one of the seven extremes and 7 to 9 a uniform value, so seven
        // changes in ten are extreme.
        const auto choice = random.nextInt (10);
        ranged->setValueNotifyingHost (choice < (int) std::size (extremes) ? extremes[choice] : random.nextFloat());
    }
}

/** The settings that push every loop and gain hardest. */
void pushToTheExtremes (MarnelAudioProcessor& processor)
{
    // Applied in order through setParameter, so every loop and gain is at its limit at the same
    // time.
    const struct { const char* id; float value; } extremes[] = {
        { ParameterIds::delayOn, 1.0f },        { ParameterIds::delayFeedback, 95.0f }, { ParameterIds::delayMix, 100.0f },
        { ParameterIds::delayTime, 1.0f },      { ParameterIds::delayTone, 20000.0f },  { ParameterIds::compOn, 1.0f },
        { ParameterIds::compRatio, 20.0f },     { ParameterIds::compDrive, 24.0f },     { ParameterIds::compMakeup, 24.0f },
        { ParameterIds::compAttack, 0.1f },     { ParameterIds::compRelease, 20.0f },   { ParameterIds::compThreshold, -40.0f },
        { ParameterIds::reverbOn, 1.0f },       { ParameterIds::reverbSize, 100.0f },   { ParameterIds::reverbDamping, 0.0f },
        { ParameterIds::reverbMix, 100.0f },    { ParameterIds::reverbLowCut, 20.0f },  { ParameterIds::deessOn, 1.0f },
        { ParameterIds::deessAmount, 100.0f },  { ParameterIds::outputGain, 12.0f },
    };

    for (const auto& extreme : extremes)
        setParameter (processor, extreme.id, extreme.value);
}

// Fixture whose parameter is the sample rate.
class Soak : public testing::TestWithParam<double>
{
};
} // namespace

TEST_P (Soak, randomAutomationAndHostileInputKeepTheOutputFiniteBoundedAndTheMetersInRange)
{
    const auto sampleRate = GetParam();
    MarnelAudioProcessor processor;
    processor.prepareToPlay (sampleRate, preparedBlockSize);

    // Input and automation use separate seeds derived from the rate, so changing one does not
    // shift the other's sequence.
    HostileInput input (sampleRate, (int) sampleRate);
    juce::Random random ((int) sampleRate + 1);
    juce::AudioBuffer<float> buffer (2, preparedBlockSize);
    juce::MidiBuffer midi;

    const auto totalSamples = (juce::int64) (soakSeconds * sampleRate);
    const auto samplesPerTick = (int) (editorTickSeconds * sampleRate);
    // Ten-second segments: when the segment index modulo 3 equals 2 (20–30 s, 50–60 s, …), the
    // extremes are reapplied before every block.
    const auto samplesPerExtremePhase = (juce::int64) (10.0 * sampleRate);
    auto samplesSinceTick = 0;
    auto largestOutput = 0.0f;
    auto lowestGainReduction = 0.0f;

    for (juce::int64 done = 0; done < totalSamples;)
    {
        // Every ten seconds the worst settings at once for a while, otherwise a random walk.
        if ((done / samplesPerExtremePhase) % 3 == 2)
            pushToTheExtremes (processor);
        else
            automateAtRandom (processor, random, 0.05f);

        // Random block length from 1 to 512.
        const auto n = 1 + random.nextInt (preparedBlockSize);
        input.fill (buffer, n);
        // Refers to the first n samples of buffer without copying, so processBlock works in place
        // on the filled input.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
        processor.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
        {
            const auto* samples = block.getReadPointer (c);

            for (int i = 0; i < n; ++i)
            {
                // The test stops at the first non-finite sample and reports its time and channel.
                ASSERT_TRUE (std::isfinite (samples[i])) << "at " << (double) (done + i) / sampleRate << " s, channel " << c;
                largestOutput = std::max (largestOutput, std::abs (samples[i]));
            }
        }

        // largestOutput is the running maximum over the whole run, not over this block alone.
        ASSERT_LE (largestOutput, outputBound) << "at " << (double) done / sampleRate << " s";

        done += n;
        samplesSinceTick += n;

        if (samplesSinceTick >= samplesPerTick)
        {
            // The editor's take: each meter exchanged against 0.
            samplesSinceTick = 0;
            // Exchanging against 0 resets each meter, so every read covers only the blocks since
            // the previous tick.
            const auto rms = processor.outputRms.exchange (0.0f);
            const auto peak = processor.outputPeak.exchange (0.0f);
            const auto gainReduction = processor.gainReductionDb.exchange (0.0f);
            const auto tube = processor.tubeLevel.exchange (0.0f);

            // The 1.0001 factor leaves room for float rounding when rms and peak are nearly equal.
            ASSERT_TRUE (rms >= 0.0f && rms <= peak * 1.0001f) << "rms " << rms << ", peak " << peak;
            // Since peak is read after largestOutput is updated, it can never legitimately exceed
            // it.
            ASSERT_TRUE (peak >= 0.0f && peak <= largestOutput) << "peak " << peak;
            ASSERT_TRUE (gainReduction <= 0.0f && gainReduction >= deepestGainReductionDb) << "gain reduction " << gainReduction;
            ASSERT_TRUE (tube >= 0.0f && std::isfinite (tube)) << "tube level " << tube;
            // Short blocks must not change the block size recorded when the processor was
            // prepared.
            ASSERT_EQ (processor.maxBlockSize.load(), preparedBlockSize);
            lowestGainReduction = std::min (lowestGainReduction, gainReduction);

            // Automation wrote values outside [0, 1] and NaN; this checks that every parameter
            // still reads inside the range. NaN fails both comparisons.
            for (auto* parameter : processor.getParameters())
                ASSERT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (100) << " " << parameter->getValue();
        }
    }

    // Stored as test properties so the worst values appear in the gtest report.
    RecordProperty ("largestOutput", juce::String (largestOutput).toStdString());
    RecordProperty ("lowestGainReductionDb", juce::String (lowestGainReduction).toStdString());
}

// Each instance is named after its rate, for example "44100Hz".
INSTANTIATE_TEST_SUITE_P (Rates, Soak, testing::Values (44100.0, 96000.0, 192000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });
