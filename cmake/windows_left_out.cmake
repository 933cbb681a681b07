# The unit tests that cannot run on Windows, by name, each group with the reason; configuring says
# which they are. They reach the system through tests/system_stand_ins.h like the others, whose
# Windows half has no such thing for them; what they cover there is tested end to end under wine
# (tests/e2e/test_wine.py).
set(VELMAR_WINDOWS_LEFT_OUT
  "FIFOs, terminals and /dev/full stand for devices, and Windows has none in its file system"
    "PrinterTest.ADeviceGetsEveryByteUnchangedAndARegularFileGetsUtf8"
    "PrinterTest.OpeningFailsWith68WithTheSystemsReasonAndHoldsNothing"
    "PrinterTest.WriteFailuresMapToThePrinterErrorsAndTheirReasons"
    "PrinterTest.APrinterThatTakesNothingIsNotReadyAndOneThatCatchesUpIsWaitedFor"
    "PrintoutTest.TheWidthRulesCountCodePage437CharactersAndOnlyAFileGetsUtf8"
    "PrintoutTest.EachPrinterFailureSaysWhyAndTheSameRecordComesBack"
    "CatalogFileTest.FailuresRaiseTheirNumbers"
    "ExportTest.AWriteErrorGivesOneLine"
  "a catalog that cannot be opened is made with a FIFO, /dev/null, /proc, a loop of symbolic links and mode bits"
    "ProgramTest.ACatalogThatCannotBeOpenedIsReportedAndEndsTheRunWithStatusOne"
  "Windows has no pipes that do not wait (O_NONBLOCK)"
    "ExportTest.ANonBlockingOutputIsWaitedFor"
  "Windows has no limit on the size of the files a process writes (RLIMIT_FSIZE)"
    "PrintoutTest.AFailureMidTextStopsThePrintoutAtOnceAndAFileKeepsNoHalfPrintout"
  "they test the POSIX systems' spooler library (libcups) and how it finds its server"
    "SpoolerFailureTest.ASpoolerNamedByHostIsLookedUpAndOneThatRefusesIs68"
    "SpoolerFailureTest.ALibraryThatCannotBeLoadedIs68ForEveryJobAndTheNextJobTriesAgain"
  "Windows names files in any case and makes symbolic links for administrators only"
    "FindCatalog.LeadsToTheFileOrTheDirectorysCatalogInAnyCase"
    "FindCatalog.ACatalogReachedThroughALinkIsBrowsedAsItsTarget"
)

# VELMAR_TESTS_LEFT_OUT: the names above, for the test discovery's filter; each reason is said
# with its tests.
set(VELMAR_TESTS_LEFT_OUT "")
set(reason "")
set(names "")
foreach(entry ${VELMAR_WINDOWS_LEFT_OUT} "")
  if(entry MATCHES "^[A-Za-z0-9_]+\\.[A-Za-z0-9_]+$")
    list(APPEND names ${entry})
    list(APPEND VELMAR_TESTS_LEFT_OUT ${entry})
  else()
    if(names)
      list(JOIN names " " shown)
      message(STATUS "Windows: left out, as ${reason}: ${shown}")
    endif()
    set(reason "${entry}")
    set(names "")
  endif()
endforeach()
