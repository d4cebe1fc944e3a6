# Every source of the shared code, which the plug-in formats, the tests and the benchmarks all link.
set(SELVANE_SOURCES
    source/ProductInfo.h
    source/processor/Parameters.h
    source/processor/Parameters.cpp
    source/processor/PluginProcessor.h
    source/processor/PluginProcessor.cpp
    source/processor/Utf8Validation.h
    source/processor/Utf8Validation.cpp
    source/processor/StateXml.h
    source/processor/StateXml.cpp
    source/dsp/FilterStates.h
    source/dsp/TubeModels.h
    source/dsp/TubeModels.cpp
)
list(TRANSFORM SELVANE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/../")
