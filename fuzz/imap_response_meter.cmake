orvanta_add_fuzzer(NAME imap_response_meter SOURCES "${CMAKE_CURRENT_LIST_DIR}/imap_response_meter.cpp" LIBS imapkit)
