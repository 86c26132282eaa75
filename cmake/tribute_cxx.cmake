# tribute_cxx.cmake -- the language every CMake project of the tree builds in: the top one and the nested
# projects of the DOS programs, the page and the fuzz targets include it right after project().
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
