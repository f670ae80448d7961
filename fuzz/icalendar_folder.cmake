# Any bytes as a calendar file: the folder backend ends within its limits.
orvanta_add_fuzzer(NAME icalendar_folder SOURCES "${CMAKE_CURRENT_LIST_DIR}/ICalendarFolderFuzzer.cpp")
