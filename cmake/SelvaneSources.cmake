# Every source of the shared code, which the plug-in formats, the tests and the benchmarks all link.
set(SELVANE_SOURCES
    source/ProductInfo.h
    source/processor/Parameters.h
    source/processor/Parameters.cpp
    source/processor/PluginProcessor.h
    source/processor/PluginProcessor.cpp
    source/dsp/FilterStates.h
    source/dsp/TubeModels.h
    source/dsp/TubeModels.cpp
    source/dsp/TubeTables.h
    source/dsp/TubeTables.cpp
    source/dsp/TubeCompressor.h
    source/dsp/TubeCompressor.cpp
)
list(TRANSFORM SELVANE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/../")
