# x86_64-uefi.cmake -- BOOTX64.EFI's tool chain: mingw-w64's compiler for a freestanding x86-64 PE
# image, linked as an EFI application.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
