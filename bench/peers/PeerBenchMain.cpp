// Times Selvane next to peer plug-ins from Debian, in one process: every effect gets the same
// stereo speech at 48 kHz in blocks of 512, and the CPU time of this thread is read once per
// stage per segment of several seconds (reading the clock costs about a microsecond, far too
// much to do per block). The result is CPU seconds spent per second of audio; 0.01 is 1 % of
// one core.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

#include "HostedEffect.h"
#include "SelvaneStages.h"

namespace
{
// The input file must have this rate; hosted plug-ins and in-process stages are all prepared with
// it and with blockSize.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// 470 blocks of 512 samples are 240640 samples, 5.013 s at 48 kHz; the CPU clock is read around
// each stage once per such segment.
constexpr int blocksPerSegment = 470; // about 5 s

using Settings = std::vector<std::pair<const char*, float>>;

// Counts CPU time of the calling thread only, so work that a plug-in hands to threads of its own
// is left out of the figures.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

// Takes the values by copy, so sorting does not reorder a stage's costs. For {1, 4, 2, 3}, the
// sorted middle pair 2 and 3 gives 2.5; an empty list gives 0.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Returns the text after the colon on the first "model name" line, or the fallback when no line
// has it.
juce::String cpuModel()
{
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/cpuinfo").loadFileAsString()))
        if (line.startsWith ("model name"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();

    return "unknown processor";
}

/** The 1, 5 and 15 minute load averages. */
juce::String loadAverage()
{
    // Keeps the first three whitespace-separated fields and drops the rest of the line.
    auto fields = juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), false);
    fields.removeRange (3, fields.size());
    return fields.joinIntoString (", ");
}

//==============================================================================
/** One effect in a row of the report: a hosted plug-in or one of Selvane's compiled-in stages. */
struct Stage
{
    juce::String name;
    juce::String layout;
    juce::StringArray settings;
    // Runs in place on a two-channel view of one block; copies of this function share the stage's
    // processor.
    std::function<void (juce::AudioBuffer<float>&)> process;
    std::vector<double> costs; // CPU seconds per second of audio, one per timed pass
};

/** One line of the report: a single effect, or a chain whose stages run in order. */
struct Row
{
    // The report section the row is printed in: "de-esser", "compressor", "tube", "echo", "plate"
    // or "chain".
    juce::String job;
    juce::String name;
    std::vector<Stage> stages;
    // Empty when every stage loaded; a row with a failure is never run and prints only this text.
    juce::String failure;
    double levelChangeDb = 0.0; // output RMS against input RMS, a sign that the effect works

    // The median over the timed passes, so a single pass disturbed by other load moves it little.
    double stageCost (size_t index) const { return median (stages[index].costs); }

    // A sum of per-stage medians, not the median of per-pass totals.
    double totalCost() const
    {
        auto total = 0.0;

        for (size_t i = 0; i < stages.size(); ++i)
            total += stageCost (i);

        return total;
    }
};

/** The whole input through every stage of a row, segment by segment: each stage takes a whole
    segment block by block before the next stage takes that segment, so the clock is read twice
    per stage and segment while the sound is the same as block-by-block chaining. */
void runPass (Row& row, const juce::AudioBuffer<float>& input, bool timed)
{
    juce::AudioBuffer<float> signal;
    // Every pass starts from the unchanged input, so passes process the same sound and the output
    // can be set against the input for the level change.
    signal.makeCopyOf (input);

    const auto numSamples = signal.getNumSamples();
    std::vector<double> seconds (row.stages.size(), 0.0);

    // The last segment is shorter when the input does not fill a whole number of segments.
    for (auto start = 0; start < numSamples; start += blockSize * blocksPerSegment)
    {
        const auto end = std::min (numSamples, start + blockSize * blocksPerSegment);

        for (size_t s = 0; s < row.stages.size(); ++s)
        {
            const auto before = threadCpuSeconds();

            for (auto block = start; block < end; block += blockSize)
            {
                // Refers to the memory of signal from sample block onward without copying, so each
                // stage's output stays in signal for the next stage; the input holds whole blocks
                // only, so the length is always blockSize.
                juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, block, std::min (blockSize, end - block));
                row.stages[s].process (view);
            }

            seconds[s] += threadCpuSeconds() - before;
        }
    }

    if (timed)
        for (size_t s = 0; s < row.stages.size(); ++s)
            row.stages[s].costs.push_back (seconds[s] / (numSamples / sampleRate));

    const auto rms = [] (const juce::AudioBuffer<float>& buffer)
    {
        // Combines the two channels' RMS as a root sum of squares, so the ratio below is one
        // overall level change.
        return std::hypot (buffer.getRMSLevel (0, 0, buffer.getNumSamples()), buffer.getRMSLevel (1, 0, buffer.getNumSamples()));
    };

    // A gain of zero maps to the -200 dB floor instead of minus infinity.
    row.levelChangeDb = juce::Decibels::gainToDecibels (rms (signal) / rms (input), -200.0f);
}

//==============================================================================
/** Builds the rows: loads the peers, and makes Selvane's stages and its VST3. */
class Bench
{
public:
    Bench (juce::AudioPluginFormatManager& f, juce::String bundle)
        : formats (f), selvaneBundle (std::move (bundle))
    {
    }

    Stage hosted (const PeerSpec& spec, juce::String& failure)
    {
        juce::String error;
        // Held by a shared pointer because std::function must be copyable; the lambda below copies
        // this pointer, not the plug-in.
        auto effect = std::shared_ptr<HostedEffect> (HostedEffect::load (formats, spec, sampleRate, blockSize, error));

        if (effect == nullptr)
        {
            failure = juce::String (spec.name) + ": " + error;
            // An empty stage, whose empty name becomes the row's name; the failure text starts
            // with the spec's name instead.
            return {};
        }

        return { spec.name, effect->describeLayout(), effect->describeSettings(),
                 [effect] (juce::AudioBuffer<float>& block) { effect->process (block); }, {} };
    }

    static Stage selvane (const juce::String& name, SelvaneStage::Slot slot, const Settings& settings)
    {
        // Shared for the same reason as in hosted: the stage's function is copied as rows are
        // built.
        auto stage = std::make_shared<SelvaneStage> (slot);

        for (const auto& [id, value] : settings)
        {
            auto* parameter = stage->processor.parameters.getParameter (id);
            // Settings hold values in the parameter's own units, so they are converted to the
            // normalised position; this is done before prepare.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        stage->prepare (sampleRate, blockSize);
        return { name, "in process", describe (settings), [stage] (juce::AudioBuffer<float>& block) { stage->process (block); }, {} };
    }

    /** The built plug-in through JUCE's VST3 hosting, its parameters set by the positions that
        the compiled-in layout gives for the same values. */
    Stage selvaneVst3 (const Settings& settings, juce::String& failure)
    {
        // The settings list stays empty; the parameters are set by configure instead of by name.
        PeerSpec spec { "Selvane (VST3)", PeerFormat::vst3, selvaneBundle, {}, {} };

        spec.configure = [settings] (juce::AudioPluginInstance& plugin)
        {
            // A fresh in-process processor, used only for its parameter list and ranges.
            MarnelAudioProcessor layout;
            const auto& ours = layout.getParameters();
            const auto& theirs = plugin.getParameters();

            // Parameters are matched by index: position i of the hosted list is taken to be the
            // parameter at position i of the in-process list, and only indices present in both are
            // set.
            for (const auto& [id, value] : settings)
                for (auto i = 0; i < ours.size() && i < theirs.size(); ++i)
                    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (ours[i]); ranged != nullptr && ranged->getParameterID() == id)
                        theirs[i]->setValue (ranged->convertTo0to1 (value));
        };

        auto stage = hosted (spec, failure);
        // Replaces the texts read back from the plug-in with the requested plain values, as the
        // in-process stages show them.
        stage.settings = describe (settings);
        return stage;
    }

    static juce::StringArray describe (const Settings& settings)
    {
        juce::StringArray texts;

        for (const auto& [id, value] : settings)
            texts.add (juce::String (id) + " " + juce::String (value));

        return texts;
    }

    static Row single (const juce::String& job, Stage stage, const juce::String& failure)
    {
        // On failure the row has no stages, so runPass skips it and the printers show the failure.
        Row row { job, stage.name, {}, failure };

        if (failure.isEmpty())
            row.stages.push_back (std::move (stage));

        return row;
    }

    Row peer (const juce::String& job, const PeerSpec& spec)
    {
        juce::String failure;
        auto stage = hosted (spec, failure);
        return single (job, std::move (stage), failure);
    }

    Row chain (const juce::String& name, const std::vector<PeerSpec>& specs)
    {
        // The first stage that fails ends the chain; stages loaded before it stay in the row, but
        // the failure keeps the row from running.
        Row row { "chain", name, {}, {} };

        for (const auto& spec : specs)
        {
            auto stage = hosted (spec, row.failure);

            if (row.failure.isNotEmpty())
                return row;

            row.stages.push_back (std::move (stage));
        }

        return row;
    }

private:
    juce::AudioPluginFormatManager& formats;
    juce::String selvaneBundle;
};

//==============================================================================
// Comparable settings: de-essing from about 6 kHz; compression at -18 dB, 4:1, 10 ms attack,
// 150 ms release, +6 dB makeup; echoes of 350 ms with 35 % feedback, ping-pong where offered; a
// plate of about 1.8 s with 20 ms pre-delay and a 200 Hz low cut.
namespace id = ParameterIds;

// Each entry pairs a parameter ID with a plain value in that parameter's units, applied through
// convertTo0to1.
const Settings selvaneDeEsser { { id::deessFreq, 6000.0f } };
const Settings selvaneCompressor { { id::compThreshold, -18.0f }, { id::compRatio, 4.0f }, { id::compAttack, 10.0f },
                                   { id::compRelease, 150.0f }, { id::compMakeup, 6.0f } };
const Settings selvaneEcho { { id::delayTime, 350.0f }, { id::delayFeedback, 35.0f }, { id::delayPingPong, 1.0f } };
const Settings selvanePlate { { id::reverbPreDelay, 20.0f }, { id::reverbLowCut, 200.0f } };

// Concatenates the four lists, so that one processor gets every setting at once.
Settings wholeSelvane()
{
    Settings all;

    for (const auto* part : { &selvaneDeEsser, &selvaneCompressor, &selvaneEcho, &selvanePlate })
        all.insert (all.end(), part->begin(), part->end());

    return all;
}

// LADSPA plug-ins are found by the path of their library in the system directory.
juce::String ladspa (const char* library)
{
    return juce::String ("/usr/lib/ladspa/") + library;
}

// Peer settings are texts: numbers in the plug-in's own units go through bisection in
// applySetting, other texts pick a choice or a switch, and a name the plug-in lacks fails the row.
const PeerSpec calfDeesser { "Calf Deesser", PeerFormat::lv2, "http://calf.sourceforge.net/plugins/Deesser",
                             { { "Mode", "Split" }, { "Split", "6000" } }, {} };
// JUCE's LADSPA hosting maps this threshold onto 0 ... 10 dB only; its cost does not depend on it.
const PeerSpec tapDeesser { "TAP DeEsser", PeerFormat::ladspa, ladspa ("tap_deesser.so"), { { "Frequency [Hz]", "6000" } }, {} };

const PeerSpec lspCompressor { "LSP Compressor Stereo", PeerFormat::lv2, "http://lsp-plug.in/plugins/lv2/compressor_stereo",
                               { { "Attack threshold", "0.125893" }, { "Ratio", "4" }, { "Attack time", "10" },
                                 { "Release time", "150" }, { "Makeup gain", "1.99526" } }, {} };
const PeerSpec calfCompressor { "Calf Compressor", PeerFormat::lv2, "http://calf.sourceforge.net/plugins/Compressor",
                                { { "Threshold", "0.125893" }, { "Ratio", "4" }, { "Attack", "10" },
                                  { "Release", "150" }, { "Makeup Gain", "1.99526" } }, {} };
const PeerSpec x42Darc { "x42 darc", PeerFormat::lv2, "http://gareus.org/oss/lv2/darc#stereo",
                         { { "Threshold", "-18" }, { "Ratio", "0.75" }, { "Attack Time", "0.01" }, { "Release Time", "0.15" } }, {} };
const PeerSpec aceCompressor { "ACE Compressor", PeerFormat::lv2, "urn:ardour:a-comp#stereo",
                               { { "Threshold", "-18" }, { "Ratio", "4" }, { "Attack", "10" }, { "Release", "150" }, { "Makeup", "6" } }, {} };

const PeerSpec zamTube { "ZamTube", PeerFormat::lv2, "urn:zamaudio:ZamTube", { { "Tube Drive", "2" } }, {} };
// A spec with no settings runs at the values the plug-in has after creation.
const PeerSpec tapTubeWarmth { "TAP TubeWarmth", PeerFormat::ladspa, ladspa ("tap_tubewarmth.so"), {}, {} };
const PeerSpec calfSaturator { "Calf Saturator", PeerFormat::lv2, "http://calf.sourceforge.net/plugins/Saturator", {}, {} };
const PeerSpec swhValve { "SWH Valve", PeerFormat::ladspa, ladspa ("valve_1209.so"),
                          { { "Distortion level", "0.5" }, { "Distortion character", "0.5" } }, {} };

const PeerSpec calfVintageDelay { "Calf Vintage Delay", PeerFormat::lv2, "http://calf.sourceforge.net/plugins/VintageDelay",
                                  { { "Mix mode", "Ping-Pong" }, { "Timing", "ms" }, { "ms", "350" }, { "Feedback", "0.35" } }, {} };
const PeerSpec aceDelay { "ACE Delay", PeerFormat::lv2, "urn:ardour:a-delay",
                          { { "Time", "350" }, { "Feedback", "35" }, { "Dry/Wet", "25" }, { "LPF", "6000" } }, {} };
const PeerSpec tapEcho { "TAP Stereo Echo", PeerFormat::ladspa, ladspa ("tap_echo.so"),
                         { { "L Delay [ms]", "350" }, { "R/Haas Delay [ms]", "350" }, { "L Feedback [%]", "35" },
                           { "R/Haas Feedback [%]", "35" }, { "Cross Mode", "on" } }, {} };

const PeerSpec dragonflyPlate { "Dragonfly Plate", PeerFormat::lv2, "urn:dragonfly:plate",
                                { { "Decay", "1.8" }, { "Predelay", "20" }, { "Low Cut", "200" } }, {} };
const PeerSpec tapReverb { "TAP Reverberator", PeerFormat::ladspa, ladspa ("tap_reverb.so"), { { "Decay [ms]", "1800" } }, {} };
const PeerSpec aceReverb { "ACE Reverb", PeerFormat::lv2, "urn:ardour:a-reverb", { { "Blend", "0.2" } }, {} };

//==============================================================================
juce::String formatCost (double cost)
{
    // Five decimals, so costs near 0.0001 (0.01 % of one core) still show.
    return juce::String (cost, 5);
}

juce::String ratio (double numerator, double denominator)
{
    // A dash stands in place of a ratio when the denominator is zero, or is the -1 that
    // cheapestPeer returns when no peer loaded.
    return denominator > 0.0 ? juce::String (numerator / denominator, 3) : juce::String ("-");
}

void printRows (const std::vector<Row>& rows, const juce::String& job, double selvaneCost)
{
    // The ratio column is the own cost over this row's, so a value below 1 means the own stage is
    // cheaper.
    std::printf ("\n### %s\n\n| plug-in | format | CPU s per s | Selvane / this | out / in |\n|---|---|---:|---:|---:|\n", job.toRawUTF8());

    for (const auto& row : rows)
    {
        if (row.job != job)
            continue;

        if (row.failure.isNotEmpty())
        {
            std::printf ("| %s | not loaded: %s | | | |\n", row.name.toRawUTF8(), row.failure.toRawUTF8());
            continue;
        }

        // Shows the first stage's layout, since a single row holds one stage.
        std::printf ("| %s | %s | %s | %s | %+.1f dB |\n", row.name.toRawUTF8(), row.stages.front().layout.toRawUTF8(),
                     formatCost (row.totalCost()).toRawUTF8(), ratio (selvaneCost, row.totalCost()).toRawUTF8(), row.levelChangeDb);
    }
}

void printChain (const Row& row)
{
    std::printf ("\n#### %s\n\n", row.name.toRawUTF8());

    if (row.failure.isNotEmpty())
    {
        std::printf ("not loaded: %s\n", row.failure.toRawUTF8());
        return;
    }

    std::printf ("| stage | format | CPU s per s |\n|---|---|---:|\n");

    for (size_t i = 0; i < row.stages.size(); ++i)
        std::printf ("| %s | %s | %s |\n", row.stages[i].name.toRawUTF8(), row.stages[i].layout.toRawUTF8(), formatCost (row.stageCost (i)).toRawUTF8());

    std::printf ("| **total** | | **%s** |\n\nOutput against input: %+.1f dB\n", formatCost (row.totalCost()).toRawUTF8(), row.levelChangeDb);
}

// Skips failed rows, so a missing or failed row comes back null.
const Row* findRow (const std::vector<Row>& rows, const juce::String& name)
{
    for (const auto& row : rows)
        if (row.name == name && row.failure.isEmpty())
            return &row;

    return nullptr;
}

/** The cheapest peer of a job, with its name. */
std::pair<double, juce::String> cheapestPeer (const std::vector<Row>& rows, const juce::String& job)
{
    // -1 marks that no peer has been seen yet. The job's own rows are left out by their name
    // prefix and failed peers are ignored, so if none loaded the pair stays {-1, empty}.
    std::pair<double, juce::String> best { -1.0, {} };

    for (const auto& row : rows)
        if (row.job == job && ! row.name.startsWith ("Selvane") && row.failure.isEmpty() && (best.first < 0.0 || row.totalCost() < best.first))
            best = { row.totalCost(), row.name };

    return best;
}

/** Discards the LADSPA host's chatter about loading modules. */
struct QuietLogger final : juce::Logger
{
    // Installed as the current logger in main and cleared again before main returns.
    void logMessage (const juce::String&) override {}
};

int usage()
{
    std::printf ("usage: SelvanePeerBench --input speech.wav [--passes N] [--selvane Selvane.vst3]\n"
                 "       SelvanePeerBench --list lv2|ladspa|vst3 IDENTIFIER\n");
    // Exit status 2 marks a usage error, apart from the 1 used for a failed listing or a wrong
    // input format.
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up JUCE's message manager, which plug-in hosting needs, for the whole run.
    const juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    // The logger is held by raw pointer, so main resets it at the end, before quiet is destroyed.
    juce::Logger::setCurrentLogger (&quiet);

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::StringArray args;

    for (auto i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Returns the argument after a flag, or the fallback when the flag is absent or last.
    const auto option = [&args] (const char* name, const juce::String& fallback)
    {
        const auto index = args.indexOf (name);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
    };

    if (args.contains ("--list"))
    {
        // --list takes a kind and then an identifier; kinds other than ladspa or vst3 mean LV2.
        const auto kind = option ("--list", {});
        const auto format = kind == "ladspa" ? PeerFormat::ladspa : kind == "vst3" ? PeerFormat::vst3 : PeerFormat::lv2;
        // The identifier is the second argument after the flag; if it is absent, JUCE's
        // StringArray gives an empty string and the lookup fails with a message.
        const auto identifier = args[args.indexOf ("--list") + 2];
        juce::String error;
        auto description = describePlugin (formats, format, identifier, error);
        // The instance is listed without prepareToPlay or settings, so it shows the values the
        // plug-in has just after creation.
        auto instance = description != nullptr ? formats.createPluginInstance (*description, sampleRate, blockSize, error) : nullptr;

        if (instance == nullptr)
        {
            std::printf ("%s: %s\n", identifier.toRawUTF8(), error.toRawUTF8());
            return 1;
        }

        printParameters (*instance);
        return 0;
    }

    const juce::File inputFile (option ("--input", {}));
    // A missing --passes uses 5; a non-numeric value reads as 0 and becomes 1.
    const auto passes = juce::jmax (1, option ("--passes", "5").getIntValue());
    const auto bundle = option ("--selvane", SELVANE_VST3_BUNDLE);

    juce::AudioFormatManager audioFormats;
    audioFormats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (inputFile));

    // A missing or unreadable input file prints the usage.
    if (reader == nullptr)
        return usage();

    if (! juce::approximatelyEqual (reader->sampleRate, sampleRate) || reader->numChannels != 2)
    {
        std::printf ("%s: need stereo at 48 kHz\n", inputFile.getFullPathName().toRawUTF8());
        return 1;
    }

    // Whole blocks only, so every pass ends on a block boundary.
    const auto numSamples = static_cast<int> (reader->lengthInSamples / blockSize) * blockSize;
    // For example, 480000 samples (10 s) are 937.5 blocks, so 479744 samples are kept.
    juce::AudioBuffer<float> input (2, numSamples);
    // Reads both channels from the start of the file into the buffer.
    reader->read (&input, 0, numSamples, 0, true, true);

    // Flush denormals to zero as a host's audio thread does; Selvane sets it again per block.
    const juce::ScopedNoDenormals noDenormals;

    Bench bench (formats, bundle);
    std::vector<Row> rows;
    juce::String failure;
    using Slot = SelvaneStage::Slot;

    // Each job: Selvane's stage, then its peers.
    const struct
    {
        // The tube job has no own row, so its name and settings are null; its peers are set
        // against the compressor stage instead.
        const char* job;
        const char* selvaneName;
        Slot slot;
        const Settings* settings;
        std::vector<const PeerSpec*> peers;
    } jobs[] = {
        { "de-esser", "Selvane de-esser", Slot::deEsser, &selvaneDeEsser, { &calfDeesser, &tapDeesser } },
        { "compressor", "Selvane compressor (with its tube stage)", Slot::compressor, &selvaneCompressor,
          { &lspCompressor, &calfCompressor, &x42Darc, &aceCompressor } },
        { "tube", nullptr, Slot::compressor, nullptr, { &zamTube, &tapTubeWarmth, &calfSaturator, &swhValve } },
        { "echo", "Selvane echo", Slot::echo, &selvaneEcho, { &calfVintageDelay, &aceDelay, &tapEcho } },
        { "plate", "Selvane plate (pre-delay, low cut, plate, mix)", Slot::reverb, &selvanePlate, { &dragonflyPlate, &tapReverb, &aceReverb } },
    };

    for (const auto& job : jobs)
    {
        // settings is dereferenced only when a name is given, so the tube job's null pointer is
        // never read.
        if (job.selvaneName != nullptr)
            rows.push_back (Bench::single (job.job, Bench::selvane (job.selvaneName, job.slot, *job.settings), {}));

        for (const auto* spec : job.peers)
            rows.push_back (bench.peer (job.job, *spec));
    }

    {
        // The hosted build gets every setting of the four stages through the index mapping in
        // selvaneVst3.
        auto vst3 = bench.selvaneVst3 (wholeSelvane(), failure);
        rows.push_back (Bench::single ("chain", std::move (vst3), failure));
    }

    // The whole in-process block path with the same settings, to set beside the hosted build.
    rows.push_back (Bench::single ("chain", Bench::selvane ("Selvane processBlock (in process)", Slot::wholeBlock, wholeSelvane()), {}));
    // Chain stages run in the listed order, each on the previous stage's output, segment by
    // segment as in runPass.
    rows.push_back (bench.chain ("Closest peer chain", { calfDeesser, lspCompressor, zamTube, calfVintageDelay, dragonflyPlate }));
    rows.push_back (bench.chain ("Cheapest peer chain", { tapDeesser, aceCompressor, tapTubeWarmth, aceDelay, aceReverb }));

    // Load is sampled before and after the passes to show whether other work overlapped them.
    const auto loadBefore = loadAverage();

    // One untimed pass settles caches, allocations and lazy set-up; then the passes interleave
    // every row, so a change of machine load touches them all alike.
    for (auto pass = -1; pass < passes; ++pass)
        for (auto& row : rows)
            if (row.failure.isEmpty())
                runPass (row, input, pass >= 0);

    const auto loadAfter = loadAverage();

    std::printf ("## Selvane next to peer plug-ins\n\n");
    std::printf ("- machine: %s, %d cores\n", cpuModel().toRawUTF8(), juce::SystemStats::getNumCpus());
    std::printf ("- load average (1, 5, 15 min) before: %s; after: %s\n", loadBefore.toRawUTF8(), loadAfter.toRawUTF8());
    std::printf ("- input: %s, %.1f s of stereo speech at 48 kHz, blocks of %d samples, %d timed passes (median)\n",
                 inputFile.getFileName().toRawUTF8(), numSamples / sampleRate, blockSize, passes);
    std::printf ("- figures: CPU seconds of the processing thread per second of audio (0.01 = 1 %% of one core)\n");

    // Cost of an own row by name, or 0 when that row is missing or failed.
    const auto selvaneCost = [&rows] (const char* name)
    {
        const auto* row = findRow (rows, name);
        return row != nullptr ? row->totalCost() : 0.0;
    };

    const auto deEsser = selvaneCost ("Selvane de-esser");
    const auto compressor = selvaneCost ("Selvane compressor (with its tube stage)");
    const auto echo = selvaneCost ("Selvane echo");
    const auto plate = selvaneCost ("Selvane plate (pre-delay, low cut, plate, mix)");

    printRows (rows, "de-esser", deEsser);
    printRows (rows, "compressor", compressor);
    std::printf ("\nSelvane's tube stage runs inside its compressor stage (above), against the tube peers:\n");
    // The tube peers are set against the compressor cost, since there is no separate tube row.
    printRows (rows, "tube", compressor);
    printRows (rows, "echo", echo);
    printRows (rows, "plate", plate);

    std::printf ("\n### Whole chains\n");

    for (const auto& row : rows)
        if (row.job == "chain")
            printChain (row);

    std::printf ("\n### The bar\n\n");

    const auto* vst3 = findRow (rows, "Selvane (VST3)");
    const auto* cheapestChain = findRow (rows, "Cheapest peer chain");

    // The verdict needs the hosted build to be strictly cheaper than the cheapest peer chain.
    if (vst3 != nullptr && cheapestChain != nullptr)
        std::printf ("- whole chain: Selvane (VST3) / cheapest peer chain = %s (%s)\n",
                     ratio (vst3->totalCost(), cheapestChain->totalCost()).toRawUTF8(),
                     vst3->totalCost() < cheapestChain->totalCost() ? "met" : "NOT met");

    // The compressor is left out of this loop and judged against a tube peer below.
    for (const auto& [job, cost] : { std::pair<const char*, double> { "de-esser", deEsser }, { "echo", echo }, { "plate", plate } })
    {
        // With no loaded peer, peerCost is -1, so the ratio prints as a dash and the comparison
        // reports NOT met.
        const auto [peerCost, peerName] = cheapestPeer (rows, job);
        std::printf ("- %s: Selvane / cheapest peer (%s) = %s (%s)\n", job, peerName.toRawUTF8(), ratio (cost, peerCost).toRawUTF8(),
                     cost <= peerCost ? "met" : "NOT met");
    }

    // Passes only when the own compressor costs under a tenth of this peer's cost; if that row
    // failed, the line is left out.
    if (const auto* tube = findRow (rows, "ZamTube"))
        std::printf ("- compressor: Selvane / ZamTube = %s (bar: well under 0.1; %s)\n", ratio (compressor, tube->totalCost()).toRawUTF8(),
                     compressor < 0.1 * tube->totalCost() ? "under" : "NOT under");

    std::printf ("\n### Settings as the plug-ins report them\n\n");

    // Chain rows print only their own stages, since the peer stages in chains also appear in their
    // single rows.
    for (const auto& row : rows)
        for (const auto& stage : row.stages)
            if (row.job != "chain" || stage.name.startsWith ("Selvane"))
                std::printf ("- %s: %s\n", stage.name.toRawUTF8(), stage.settings.joinIntoString (", ").toRawUTF8());

    // Failed rows are listed again with their reasons at the end.
    for (const auto& row : rows)
        if (row.failure.isNotEmpty())
            std::printf ("- %s failed: %s\n", row.name.toRawUTF8(), row.failure.toRawUTF8());

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
