# The thread record, its message summaries and the thread query record on
# arbitrary service JSON.
orvanta_add_fuzzer(NAME thread_records SOURCES "${CMAKE_CURRENT_LIST_DIR}/ThreadRecordsFuzzer.cpp")
