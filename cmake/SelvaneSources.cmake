# Every source of the shared code, which the plug-in formats, the tests and the benchmarks all link.
set(SELVANE_SOURCES
    source/ProductInfo.h
    source/processor/Parameters.h
    source/processor/Parameters.cpp
    source/processor/PluginProcessor.h
    source/processor/PluginProcessor.cpp
    source/processor/ProcessorSends.cpp
    source/dsp/DeEsser.h
    source/dsp/DeEsser.cpp
    source/dsp/FilterStates.h
    source/dsp/PlateReverb.h
    source/dsp/PlateReverb.cpp
    source/dsp/TubeModels.h
    source/dsp/TubeModels.cpp
)
list(TRANSFORM SELVANE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/../")
