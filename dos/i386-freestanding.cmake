# i386-freestanding.cmake -- the DOS build's tool chain: the build machine's g++ building for a bare 80386.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
# Nothing links through the compiler: the image is linked by ld with its own script.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
