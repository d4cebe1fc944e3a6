#include <iostream>

#include "ArtStyle.h"
#include "ArtworkSet.h"

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "SelvaneArtwork: " << message << std::endl;
        return 1;
    }
}

/** Draws the editor's embedded images into a folder:
        SelvaneArtwork <image folder> */
int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: SelvaneArtwork <image folder>");

    if (! ArtFonts::load())
        return fail ("DejaVu Serif not found (Debian package fonts-dejavu-core)");

    const auto imageFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! imageFolder.createDirectory())
        return fail ("cannot create " + imageFolder.getFullPathName());

    for (const auto& item : makeArtworkSet())
    {
        const auto file = imageFolder.getChildFile (item.fileName);

        if (! ArtDrawing::writePng (item.draw(), file))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << file.getFileName() << "  " << file.getSize() << " bytes" << std::endl;
    }

    return 0;
}
