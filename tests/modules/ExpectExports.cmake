# expect_exports(<list>): the module's exported functions are exactly EXPORTS.
function(expect_exports exported)
  list(SORT exported)
  set(expected ${EXPORTS})
  list(SORT expected)
  if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${MODULE} exports ${exported}; expected exactly ${expected}")
  endif()
endfunction()
