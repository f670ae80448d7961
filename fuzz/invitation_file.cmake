# Any bytes as a received invitation's calendar file: the line rules end within the size limit.
orvanta_add_fuzzer(NAME invitation_file SOURCES "${CMAKE_CURRENT_LIST_DIR}/InvitationFileFuzzer.cpp")
