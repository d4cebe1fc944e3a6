/*
 * Implements the preset chooser. It reads program state from the processor and changes it through
 * setCurrentProgram. refresh caches the current program and modified flag, and paint shows those
 * cached values, so changes made elsewhere appear only after a refresh. mouseUp sends clicks on
 * the two arrow zones to stepPreset and every other click to an asynchronous menu, whose result
 * returns through a SafePointer because the selector may be gone by then.
 */
#include "PresetSelector.h"

#include "DrawingHelpers.h"
#include "processor/PluginProcessor.h"

namespace
{
// Layout in component pixels: the caption takes 0 to 100, the box starts at 110, and each arrow
// zone is 34 wide.
constexpr float captionWidth = 100.0f;
constexpr float boxLeft = 110.0f;
constexpr float arrowWidth = 34.0f;
constexpr float cornerSize = 5.0f;

const juce::Colour boxColour { 0xff120d0au };

/** A closed triangle around centre, 14 high and 10 wide, with its tip 6 beyond the centre. */
juce::Path makeFixedArrow (juce::Point<float> centre, bool pointsRight)
{
    const auto direction = pointsRight ? 1.0f : -1.0f;

    juce::Path path;
    path.addTriangle (centre.x - 4.0f * direction, centre.y - 7.0f, centre.x - 4.0f * direction, centre.y + 7.0f, centre.x + 6.0f * direction, centre.y);
    return path;
}
} // namespace

juce::PopupMenu createPresetMenu (const std::vector<FactoryPreset>& presets, int currentProgram)
{
    juce::PopupMenu menu;
    // Starts at a value no real category is expected to have, so a first preset with a non-empty
    // category gets its header.
    juce::String previousCategory ("-");

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const juce::String category (presets[i].category);

        if (category.isNotEmpty() && category != previousCategory)
            menu.addSectionHeader (category.toUpperCase());

        // Also updated for empty categories: categories "Clean", "", "Clean" give two CLEAN
        // headers.
        previousCategory = category;

        const auto index = static_cast<int> (i);
        // IDs start at 1 because a dismissed menu reports 0; handleMenuResult subtracts the 1
        // again.
        menu.addItem (index + 1, presets[i].name, true, index == currentProgram);
    }

    return menu;
}

PresetSelector::PresetSelector (MarnelAudioProcessor& processorToControl)
    : processor (processorToControl)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PresetSelector::refresh()
{
    const auto program = processor.getCurrentProgram();
    const auto modified = processor.presetModified.load();

    // Unchanged values return without repainting, so refresh can be called often.
    if (program == lastProgram && modified == lastModified)
        return;

    lastProgram = program;
    lastModified = modified;
    repaint();
}

void PresetSelector::selectProgram (int index)
{
    processor.setCurrentProgram (index);
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    refresh();
}

void PresetSelector::stepPreset (int step)
{
    const auto n = processor.getNumPrograms();
    const auto current = processor.getCurrentProgram();

    // The inner % can be negative in C++, hence adding n: with 10 programs, 0 stepping -1 gives
    // (10 + -1) % 10 = 9, and 9 stepping +1 gives 0.
    selectProgram ((n + (current + step) % n) % n);
}

void PresetSelector::showPresetMenu()
{
    // The tick follows the processor's current program, not the cached lastProgram.
    auto menu = createPresetMenu (getFactoryPresets(), processor.getCurrentProgram());

    // A menu without a look-and-feel of its own would be drawn in JUCE's default one.
    menu.setLookAndFeel (&getLookAndFeel());
    // Returns at once; the callback runs when the menu closes, and the menu is at least as wide as
    // the box.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withMinimumWidth (static_cast<int> (getArrowArea().getWidth())),
                        [safeThis = juce::Component::SafePointer<PresetSelector> (this)] (int result)
                        { handleMenuResult (safeThis, result); });
}

void PresetSelector::handleMenuResult (juce::Component::SafePointer<PresetSelector> selector, int result)
{
    if (result > 0 && selector != nullptr)
        selector->selectProgram (result - 1);
}

juce::Rectangle<float> PresetSelector::getArrowArea() const
{
    const auto w = static_cast<float> (getWidth());
    // The box runs from 110 to the right edge: a 400-wide selector gets a 290-wide box.
    return { boxLeft, 0.0f, juce::jmax (0.0f, w - boxLeft), static_cast<float> (getHeight()) };
}

juce::String PresetSelector::getShownName() const
{
    // Built from the cached program, so it shows the name from the last refresh.
    return processor.getProgramName (lastProgram) + (lastModified ? " *" : "");
}

void PresetSelector::mouseEnter (const juce::MouseEvent&)
{
    // Enter and exit both repaint because paint brightens the rim while the mouse is over the
    // selector.
    repaint();
}

void PresetSelector::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void PresetSelector::mouseUp (const juce::MouseEvent& event)
{
    const auto box = getArrowArea();
    const auto position = event.position;

    // A release outside the box, on the caption or beside the selector, opens the menu.
    if (box.contains (position))
    {
        // Width 400: a release at x 110 to 144 steps back, one beyond 366 steps forward, and one
        // on the name between them opens the menu.
        if (position.x < boxLeft + arrowWidth)
        {
            stepPreset (-1);
            return;
        }

        if (position.x > box.getRight() - arrowWidth)
        {
            stepPreset (1);
            return;
        }
    }

    showPresetMenu();
}

void PresetSelector::paint (juce::Graphics& g)
{
    const auto h = static_cast<float> (getHeight());
    const auto box = getArrowArea();
    const auto boxWidth = box.getWidth();

    g.setFont (serifFont (18.0f, false, 0.2f));
    drawEngravedText (g,
                      "PRESET",
                      { 0, 0, static_cast<int> (captionWidth), getHeight() },
                      juce::Justification::centredLeft,
                      paleGoldColour.withAlpha (static_cast<juce::uint8> (0xe6)));

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    // The shadow is the box shifted 1 right and 2 down.
    g.fillRoundedRectangle (boxLeft + 1.0f, 2.0f, boxWidth, h, cornerSize);

    g.setColour (boxColour.withAlpha (static_cast<juce::uint8> (0xe6)));
    g.fillRoundedRectangle (box, cornerSize);

    g.setColour (isMouseOver() ? rimGoldColour : rimGoldColour.withAlpha (static_cast<juce::uint8> (0xbf)));
    // Inset half a pixel so the 1.3-wide stroke falls inside the box.
    g.drawRoundedRectangle (boxLeft + 0.5f, 0.5f, juce::jmax (0.0f, boxWidth - 1.0f), juce::jmax (0.0f, h - 1.0f), cornerSize, 1.3f);

    const juce::Rectangle<float> leftZone (boxLeft, 0.0f, arrowWidth, h);
    const juce::Rectangle<float> rightZone (box.getRight() - arrowWidth, 0.0f, arrowWidth, h);

    g.setColour (paleGoldColour.withAlpha (static_cast<juce::uint8> (0xcc)));
    g.fillPath (makeFixedArrow (leftZone.getCentre(), false));
    g.fillPath (makeFixedArrow (rightZone.getCentre(), true));

    // The box minus both arrow zones: a 290-wide box leaves 222 for the name.
    const juce::Rectangle<float> nameArea (boxLeft + arrowWidth, 0.0f, juce::jmax (0.0f, boxWidth - 2.0f * arrowWidth), h);

    g.setColour (creamColour);
    g.setFont (serifFont (21.0f, false, 0.05f));
    // The name may be squeezed to 70% of its width before it is cut short.
    g.drawFittedText (getShownName(), nameArea.toNearestInt(), juce::Justification::centred, 1, 0.7f);
}
