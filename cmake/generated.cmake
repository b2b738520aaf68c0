# Build-time generators. Each generator in tools/ appends its outputs here:
#   MORVANE_GENERATED_SOURCES  - C++ files compiled into morvane_core
set(MORVANE_GENERATED_SOURCES "")
set(MORVANE_GENERATED_DEPENDS "")
file(GLOB MORVANE_GENERATOR_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gen_*.cmake)
foreach(generator ${MORVANE_GENERATOR_SCRIPTS})
    include(${generator})
endforeach()
