#include "AmpPanel.h"

#include <future>

#include "BinaryData.h"
#include "SettingsFile.h"
#include "processor/PluginProcessor.h"

namespace
{
// The socket of the output knob takes its colour from the panel under the threshold knob.
constexpr juce::Point<int> tintSamplePoint { 825, 307 };
} // namespace

const std::array<SkinDefinition, 3> skinTable { {
    { "black", "panel_black_png", 0xff1c1a18u },
    { "red", "panel_red_png", 0xff7a161bu },
    { "green", "panel_green_png", 0xff3d4a2cu },
} };

std::vector<Skin> loadSkins (std::span<const SkinDefinition> table)
{
    struct Row
    {
        const SkinDefinition& definition;
        juce::int64 cacheKey;
        juce::Image image;
        std::future<juce::Image> decoding;
    };

    std::vector<Row> rows;
    rows.reserve (table.size());

    // The panel images are large enough that decoding them one after another would hold up the
    // opening of the editor: those that JUCE's image cache does not hold yet are decoded side by
    // side (or in turn, when no thread can be had), then cached under their data's address, as
    // ImageCache::getFromMemory does.
    for (const auto& definition : table)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (definition.resourceName, size);

        if (data == nullptr)
            continue;

        const auto cacheKey = static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (data));
        auto& row = rows.emplace_back (Row { definition, cacheKey, juce::ImageCache::getFromHashCode (cacheKey), {} });

        if (row.image.isNull())
            row.decoding = std::async (std::launch::async | std::launch::deferred,
                                       [data, size] { return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size)); });
    }

    std::vector<Skin> loaded;

    for (auto& row : rows)
    {
        if (row.decoding.valid())
        {
            row.image = row.decoding.get();
            juce::ImageCache::addImageToCache (row.image, row.cacheKey);
        }

        if (row.image.isValid())
            loaded.push_back ({ row.definition.name, row.image, juce::Colour (row.definition.swatchColour) });
    }

    return loaded;
}

juce::Colour getPanelTint (const juce::Image& image)
{
    if (image.getWidth() > tintSamplePoint.x && image.getHeight() > tintSamplePoint.y)
        return image.getPixelAt (tintSamplePoint.x, tintSamplePoint.y);

    return {};
}

juce::Rectangle<float> AmpPanel::getSkinSwatchArea (int index)
{
    return { 1690.0f + 30.0f * static_cast<float> (index), 728.0f, 20.0f, 20.0f };
}

void AmpPanel::applySkin (const juce::String& name)
{
    const auto found = std::find_if (skins.begin(), skins.end(), [&name] (const Skin& skin) { return skin.name == name; });

    if (found != skins.end())
    {
        currentSkin = static_cast<int> (std::distance (skins.begin(), found));
        panelImage = found->image;
        panelTint = getPanelTint (panelImage);
        repaint();
        return;
    }

    // An unknown name keeps the applied skin; at construction nothing is applied yet, so the first
    // skin is, without a repaint since nothing has been painted.
    if (panelImage.isValid() || skins.empty())
        return;

    currentSkin = 0;
    panelImage = skins.front().image;
    panelTint = getPanelTint (panelImage);
}

void AmpPanel::restoreSkin()
{
    auto name = audioProcessor.getSkinChoice();

    if (name.isEmpty())
    {
        const auto fallback = skins.empty() ? juce::String() : skins.front().name;
        readSettingsFile ([&] (const juce::PropertiesFile& file) { name = file.getValue (SettingsKeys::chosenSkin, fallback); });
    }

    applySkin (name);
}

void AmpPanel::selectSkin (const juce::String& name)
{
    applySkin (name);
    audioProcessor.setSkinChoice (name);
    writeSettingsFile ({ { SettingsKeys::chosenSkin, name } });
}
