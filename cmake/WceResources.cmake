# Program resources: wce_add_resources(target script.rc [DEPENDS files...]) compiles
# a resource script (string tables, icons, bitmaps, dialog templates) with windres
# into the binary resource format and links the bytes into target, whose start-up
# registers them with the platform (LoadStringW, LoadIconW, FindResourceW ... of that
# program or module). target is an executable, a shared library or an OBJECT library
# (a static library could drop the registration). The script is UTF-8 and is run
# through the C preprocessor (#include and #define work; RC_INVOKED is defined);
# list the files it loads (icons, bitmaps) after DEPENDS so that a change rebuilds it.
find_program(WCE_WINDRES NAMES x86_64-w64-mingw32-windres i686-w64-mingw32-windres windres)
find_program(WCE_RC_CPP NAMES cpp)
if(NOT WCE_WINDRES OR NOT WCE_RC_CPP)
  message(FATAL_ERROR "windres and cpp are needed to compile resource scripts (scripts/setup installs them)")
endif()

function(wce_add_resources target rc)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(rc_abs ${rc} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  get_filename_component(rc_stem ${rc_abs} NAME_WE)
  string(MAKE_C_IDENTIFIER "${target}_${rc_stem}" id)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(res ${out}/${rc_stem}.res)
  set(dep ${out}/${rc_stem}.d)
  set(src ${out}/${rc_stem}_res.cpp)
  add_custom_command(
    OUTPUT ${res}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${WCE_WINDRES} --preprocessor=${WCE_RC_CPP} --preprocessor-arg=-MD --preprocessor-arg=-MF
            --preprocessor-arg=${dep} --preprocessor-arg=-MT --preprocessor-arg=${res}
            -c 65001 -I ${rc_dir} -O res -i ${rc_abs} -o ${res}
    DEPENDS ${rc_abs} ${ARG_DEPENDS}
    DEPFILE ${dep}
    WORKING_DIRECTORY ${rc_dir}
    COMMENT "Compiling the resources ${rc_stem}.rc of ${target}"
    VERBATIM)
  file(WRITE ${src}.in
"// Made by the build from ${rc_stem}.rc: its compiled resources, registered with the
// platform while ${target} starts (or its library loads) and taken back at its end.
#include <cstddef>
extern \"C\" void WceRegisterResources(const void* anchor, const unsigned char* data, size_t size);
extern \"C\" void WceUnregisterResources(const void* anchor);
__asm__(\".section .rodata\\n.balign 4\\n${id}_res_begin:\\n.incbin \\\"${res}\\\"\\n${id}_res_end:\\n.previous\\n\");
extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char ${id}_res_begin[];
extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char ${id}_res_end[];
namespace {
struct Registration {
  Registration() { WceRegisterResources(${id}_res_begin, ${id}_res_begin, (size_t)(${id}_res_end - ${id}_res_begin)); }
  ~Registration() { WceUnregisterResources(${id}_res_begin); }
} registration;
}  // namespace
")
  configure_file(${src}.in ${src} COPYONLY)
  set_source_files_properties(${src} PROPERTIES OBJECT_DEPENDS ${res})
  target_sources(${target} PRIVATE ${src})
endfunction()
