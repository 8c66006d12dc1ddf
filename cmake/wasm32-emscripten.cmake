# WebAssembly with Debian's emscripten (emcc, em++). Its own toolchain file
# names the processor x86 unless told otherwise; the core's choice of kernels
# and the build options read the processor, so this one names it wasm32.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
set(emscripten_root /usr/share/emscripten)
if(DEFINED ENV{EMSCRIPTEN_ROOT})
  set(emscripten_root $ENV{EMSCRIPTEN_ROOT})
endif()
include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
