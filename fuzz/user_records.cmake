# The user, account and preferences records on arbitrary service JSON.
orvanta_add_fuzzer(NAME user_records SOURCES "${CMAKE_CURRENT_LIST_DIR}/UserRecordsFuzzer.cpp")
