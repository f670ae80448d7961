orvanta_add_fuzzer(NAME imap_header_parser SOURCES "${CMAKE_CURRENT_LIST_DIR}/imap_header_parser.cpp" LIBS imapkit)
