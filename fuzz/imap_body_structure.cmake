orvanta_add_fuzzer(NAME imap_body_structure SOURCES "${CMAKE_CURRENT_LIST_DIR}/imap_body_structure.cpp" LIBS imapkit)
