/*
 * Holds the constants of the nine tube models in choice-index order and turns them into the list
 * of names offered as the tube choices.
 */
#include "TubeModels.h"

// clang-format off
const std::array<TubeModel, numTubeModels> tubeModels { {
    //  name       tube     mu    ex    kg1   kp   kvb  B+   load    pentode screen knee  scale cgk  cgp
    { "ROCK",    "12AX7", 100,  1.4,  1060, 600, 300, 250, 100000, false,  0,   0,    1,    1.6, 1.7  },
    { "SMOOTH",  "12AU7", 21.5, 1.3,  1180, 84,  300, 250, 22000,  false,  0,   0,    1,    1.6, 1.5  },
    { "CLEAN",   "12AT7", 60,   1.35, 460,  300, 300, 250, 47000,  false,  0,   0,    1,    2.2, 1.5  },
    { "VINTAGE", "EF86",  38,   1.35, 1500, 200, 20,  250, 220000, true,   100, 0,    0.25, 3.8, 0.05 },
    { "LARGE",   "6SN7",  20,   1.4,  1400, 120, 300, 250, 47000,  false,  0,   0,    1,    2.6, 4    },
    { "AIR",     "ECC88", 28,   1.3,  330,  320, 300, 200, 22000,  false,  0,   0,    1,    3.3, 1.4  },
    { "GLUE",    "6386",  40,   1.3,  800,  300, 300, 250, 47000,  false,  0,   1.5,  1,    2.5, 1.5  },
    { "SILK",    "6BC8",  35,   1.3,  400,  350, 300, 250, 47000,  false,  0,   2.5,  1,    2.6, 1.2  },
    { "PUNCH",   "12BH7", 16.5, 1.35, 900,  100, 300, 250, 22000,  false,  0,   0,    1,    3.2, 2.6  },
} };
// clang-format on

juce::StringArray getTubeChoiceNames()
{
    juce::StringArray names;

    // The loop follows the table order, so name i belongs to model i; adding or reordering rows
    // changes which tube a saved choice index selects.
    for (const auto& model : tubeModels)
        names.add (juce::String (model.name) + " - " + model.tube);

    // Returns one name per row, so the list always has numTubeModels entries.
    return names;
}
