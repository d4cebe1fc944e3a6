/*
 * Lists the embedded images as file name and draw-function pairs; nothing is drawn until a caller
 * runs an item's draw, so setup such as loading fonts can come first.
 */
#include "ArtworkSet.h"

#include "ControlArt.h"
#include "DisplayArt.h"
#include "PanelArt.h"

// Each on and off pair is drawn at one size, so the two states match pixel for pixel in shape. The
// tube is asked for 182 x 480, the frame it is drawn in, so its scale transform is exactly 1.
std::vector<ArtworkItem> makeArtworkSet()
{
    using ControlArt::LedColour;

    return {
        // The black panel is one column wider than the design space; the editor draws it unscaled.
        { "panel_black.png", [] { return PanelArt (blackSkin()).render (1942); } },
        { "panel_green.png", [] { return PanelArt (greenSkin()).render (1941); } },
        { "panel_red.png", [] { return PanelArt (redSkin()).render (1941); } },
        { "knob_small.png", [] { return ControlArt::knob (256, false); } },
        { "knob_large.png", [] { return ControlArt::knob (320, true); } },
        { "needle.png", [] { return ControlArt::needle (47, 420); } },
        { "toggle_up.png", [] { return ControlArt::toggle (190, true); } },
        { "toggle_down.png", [] { return ControlArt::toggle (190, false); } },
        { "led_red_on.png", [] { return ControlArt::led (96, LedColour::red, true); } },
        { "led_red_off.png", [] { return ControlArt::led (96, LedColour::red, false); } },
        { "led_amber_on.png", [] { return ControlArt::led (96, LedColour::amber, true); } },
        { "led_amber_off.png", [] { return ControlArt::led (96, LedColour::amber, false); } },
        { "tube_off.png", [] { return DisplayArt::tube (182, 480, false); } },
        { "tube_on.png", [] { return DisplayArt::tube (182, 480, true); } },
        { "meter_off.png", [] { return DisplayArt::ledMeter (220, 551, false); } },
        { "meter_on.png", [] { return DisplayArt::ledMeter (220, 551, true); } },
    };
}
