# Message constructors of the mail providers on arbitrary resources.
orvanta_add_fuzzer(NAME message_resources SOURCES "${CMAKE_CURRENT_LIST_DIR}/MessageResourcesFuzzer.cpp")
