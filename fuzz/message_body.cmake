# The body processing of received mail on arbitrary text.
orvanta_add_fuzzer(NAME message_body SOURCES "${CMAKE_CURRENT_LIST_DIR}/MessageBodyFuzzer.cpp")
