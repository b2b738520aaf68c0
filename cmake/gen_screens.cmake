# Packed text screens: src/data/screens/*.txt -> generated/packed_screens.cpp.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB MORVANE_SCREEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/data/screens/*.txt)
set(MORVANE_PACKED_SCREENS ${CMAKE_BINARY_DIR}/generated/packed_screens.cpp)
add_custom_command(
    OUTPUT ${MORVANE_PACKED_SCREENS}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/pack_screen.py
            ${MORVANE_PACKED_SCREENS} ${MORVANE_SCREEN_SOURCES}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/pack_screen.py ${MORVANE_SCREEN_SOURCES}
    COMMENT "Packing text screens"
    VERBATIM)
list(APPEND MORVANE_GENERATED_SOURCES ${MORVANE_PACKED_SCREENS})
