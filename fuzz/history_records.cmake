# History records on arbitrary service JSON.
orvanta_add_fuzzer(NAME history_records SOURCES "${CMAKE_CURRENT_LIST_DIR}/HistoryRecordsFuzzer.cpp")
