@ECHO OFF
REM One of several batch files started at once, as a scheduler starts them
REM (they get the same RANDOM numbers): its own CDATE, CTIME and OTHER
REM (its number is the first argument) before CALL QUILLO.CMD DATEVAR,
REM what it has after in OUT\<number>.TXT.
SET "TEMP=%CD%\TEMP"
SET "CDATE=date of %1"
SET "CTIME=time of %1"
SET "OTHER=other of %1"
CALL QUILLO.CMD DATEVAR > NUL
ECHO %1 CDATE=[%CDATE%] CTIME=[%CTIME%] OTHER=[%OTHER%]> OUT\%1.TXT
