# Run by every executable of ours just before its link (quarvelin_stamp_build_time): compiles the
# time of that link into <STAMP>.o, which the link takes with the target's own objects, as
# BuildInfo::BuildEpochSeconds (core/BuildInfo.h).
#   cmake -DCOMPILER=<c++> -DSTAMP=<path without suffix> -P StampBuildTime.cmake
# string(TIMESTAMP) takes SOURCE_DATE_EPOCH instead of the clock when it is set, so a reproducible
# build gets the date of its sources.
string(TIMESTAMP epoch "%s" UTC)
file(WRITE ${STAMP}.cpp "namespace BuildInfo {\nextern const long long BuildEpochSeconds = ${epoch};\n}\n")
execute_process(COMMAND ${COMPILER} -fPIC -c ${STAMP}.cpp -o ${STAMP}.o COMMAND_ERROR_IS_FATAL ANY)
