orvanta_add_fuzzer(NAME imap_body_renderer SOURCES "${CMAKE_CURRENT_LIST_DIR}/imap_body_renderer.cpp" LIBS imapkit)
