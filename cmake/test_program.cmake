# zorvan_test_program(TARGET): settings for a GoogleTest program. The code
# under test is built at full optimisation in its libraries; the tests' own
# files need little, and they parse GoogleTest and nlohmann-json once per
# program (a precompiled header) rather than once per file.
function(zorvan_test_program target)
  target_compile_options(${target} PRIVATE -O1)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <nlohmann/json.hpp>
    <algorithm> <map> <memory> <optional> <string> <vector>)
endfunction()
