# Any bytes as an address book: the vCard reader's limits and the addresses it yields.
orvanta_add_fuzzer(NAME vcard_reader SOURCES "${CMAKE_CURRENT_LIST_DIR}/VCardReaderFuzzer.cpp")
