# A console program that loads this build's own Selvane.vst3 through JUCE's VST3 hosting, as a
# host does, with the helpers in tests/support at hand; it is built after the module.
function(selvane_add_vst3_host_program target)
    juce_add_console_app(${target} PRODUCT_NAME "${target}")
    target_sources(${target} PRIVATE ${ARGN})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        SELVANE_VST3_BUNDLE="$<GENEX_EVAL:$<TARGET_PROPERTY:Selvane_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    target_link_libraries(${target} PRIVATE juce::juce_audio_processors juce::juce_recommended_config_flags)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    add_dependencies(${target} Selvane_VST3)
endfunction()
