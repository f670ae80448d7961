# Warnings are errors in our own code; third-party headers come in as SYSTEM.
function(orvanta_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()
