# Decoding of the realtime service's binary notices.
orvanta_add_fuzzer(NAME realtime_frame SOURCES "${CMAKE_CURRENT_LIST_DIR}/RealTimeFrameFuzzer.cpp")
