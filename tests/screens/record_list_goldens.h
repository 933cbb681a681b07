/*
 * Holds the exact pictures that ScreensAtEachSizeAreAsTheGoldens compares, byte for byte, with
 * what screenPicture() builds after a run on the thirty records of listCatalog(). Four show the
 * whole list and two show it filtered, and in each the cursor stood on record 3 when the list
 * opened. Both parts of a picture have one line for each console row, so an empty line stands for
 * a row and can't be dropped. The text must begin right after the opening parenthesis and end with
 * a newline after the last colour row. A change to the fixture, the column widths, the header or
 * the status row therefore alters several constants at once.
 */
#pragma once
// The list's screens as the tests expect them: the rows' text in UTF-8 without trailing blanks,
// then "--" and a letter for each cell's colours (. 7 on 1, W 15 on 1, C 1 on 7, y 14 on 1,
// c 4 on 7), without trailing dots.
#include <string_view>

// The header and the status row take two of the 25 rows, which leaves 23 for records: 3 to 25,
// with the cursor's record on top because enough records follow it to fill the page. The columns
// are 5, 10, 18 and 44 cells with a blank between them, 80 in all. A value too long for its column
// loses its last cell to the mark, so VLM0004-LONG-NAME shows nine characters and ». Record 8 has
// empty fields, so only its number is left. The Tab in record 5 shows as a blank, and the control
// bytes in record 6 show as glyphs.
inline constexpr std::string_view listGolden80x25 = R"golden(No.   Image Name Library Name       Title                     Records 3-25 of 30
    3 VLM0003    Mountain Series    Glacier tongue below the north ridge
    4 VLM0004-L» Mountain Series    A title long enough to be cut at eighty col»
    5 VLM0005    Lib with a Tab     Café terrace on the old square
    6 VLM0006    City Life          Escape ←[2J and bell • shown as glyphs
    7 VLM0007    City Life          Quotes » and « stay glyphs
    8 VLM0008
    9 VLM0009    Gardens            Rose arch
   10 VLM0010    Gardens            Lily pond
   11 VLM0011    Gardens            The marker line holds it
   12 IMG1012    Library 2          Title number 12
   13 IMG1013    Library 3          Title number 13
   14 IMG1014    Library 4          Title number 14
   15 IMG1015    Library 0          Title number 15
   16 IMG1016    Library 1          Title number 16
   17 IMG1017    Library 2          Title number 17
   18 IMG1018    Library 3          Title number 18
   19 IMG1019    Library 4          Title number 19
   20 IMG1020    Library 0          Title number 20
   21 IMG1021    Library 1          Title number 21
   22 IMG1022    Library 2          Title number 22
   23 IMG1023    Library 3          Title number 23
   24 IMG1024    Library 4          Title number 24
   25 IMG1025    Library 0          Title number 25
      Enter Open     F Filter     G Go to     V View     P Print     Esc Back
--
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC






















....WWWWWWW.....WWWWWW.......WWWWWW......WWWWWW.....WWWWWW......WWWWWWWW
)golden";

// The same keys and width as at 80x25, so the columns and the cuts are the same and only the
// page's end moves: 22 rows less the header and the status row leave 20, records 3 to 22. The
// records stay consecutive and the status row stays the last one, as the list is laid out for the
// window's own height. The header's range must agree with the rows below it, so a changed row
// count shows in two places here. The colour part is three empty lines shorter too, one for each
// row the window lacks.
inline constexpr std::string_view listGolden80x22 = R"golden(No.   Image Name Library Name       Title                     Records 3-22 of 30
    3 VLM0003    Mountain Series    Glacier tongue below the north ridge
    4 VLM0004-L» Mountain Series    A title long enough to be cut at eighty col»
    5 VLM0005    Lib with a Tab     Café terrace on the old square
    6 VLM0006    City Life          Escape ←[2J and bell • shown as glyphs
    7 VLM0007    City Life          Quotes » and « stay glyphs
    8 VLM0008
    9 VLM0009    Gardens            Rose arch
   10 VLM0010    Gardens            Lily pond
   11 VLM0011    Gardens            The marker line holds it
   12 IMG1012    Library 2          Title number 12
   13 IMG1013    Library 3          Title number 13
   14 IMG1014    Library 4          Title number 14
   15 IMG1015    Library 0          Title number 15
   16 IMG1016    Library 1          Title number 16
   17 IMG1017    Library 2          Title number 17
   18 IMG1018    Library 3          Title number 18
   19 IMG1019    Library 4          Title number 19
   20 IMG1020    Library 0          Title number 20
   21 IMG1021    Library 1          Title number 21
   22 IMG1022    Library 2          Title number 22
      Enter Open     F Filter     G Go to     V View     P Print     Esc Back
--
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC



















....WWWWWWW.....WWWWWW.......WWWWWW......WWWWWW.....WWWWWW......WWWWWWWW
)golden";

// Here the 38 rows between header and status row hold all thirty records. The first row is the
// cursor's record or the one that fills the last page, whichever is earlier, but at least the
// first record: 30 - 38 is below zero, so the page starts at record 1. The cursor stays on record
// 3, which puts the inverted line fourth in the colour part, after the header and two plain rows.
// Eight empty rows follow record 30. The columns are 5, 16, 28 and 68 cells, so the image name of
// 17 characters and the title of 84 are still cut.
inline constexpr std::string_view listGolden120x40 = R"golden(No.   Image Name       Library Name                 Title                                             Records 1-30 of 30
    1 VLM0001          Harbour Collection           Fishing boats at first light
    2 VLM0002          Harbour Collection           The lighthouse in a winter storm
    3 VLM0003          Mountain Series              Glacier tongue below the north ridge
    4 VLM0004-LONG-NA» Mountain Series              A title long enough to be cut at eighty columns, and longer still f»
    5 VLM0005          Lib with a Tab               Café terrace on the old square
    6 VLM0006          City Life                    Escape ←[2J and bell • shown as glyphs
    7 VLM0007          City Life                    Quotes » and « stay glyphs
    8 VLM0008
    9 VLM0009          Gardens                      Rose arch
   10 VLM0010          Gardens                      Lily pond
   11 VLM0011          Gardens                      The marker line holds it
   12 IMG1012          Library 2                    Title number 12
   13 IMG1013          Library 3                    Title number 13
   14 IMG1014          Library 4                    Title number 14
   15 IMG1015          Library 0                    Title number 15
   16 IMG1016          Library 1                    Title number 16
   17 IMG1017          Library 2                    Title number 17
   18 IMG1018          Library 3                    Title number 18
   19 IMG1019          Library 4                    Title number 19
   20 IMG1020          Library 0                    Title number 20
   21 IMG1021          Library 1                    Title number 21
   22 IMG1022          Library 2                    Title number 22
   23 IMG1023          Library 3                    Title number 23
   24 IMG1024          Library 4                    Title number 24
   25 IMG1025          Library 0                    Title number 25
   26 IMG1026          Library 1                    Title number 26
   27 IMG1027          Library 2                    Title number 27
   28 IMG1028          Library 3                    Title number 28
   29 IMG1029          Library 4                    Title number 29
   30 IMG1030          Library 0                    Title number 30








      Enter Open     F Filter     G Go to     V View     P Print     Esc Back
--
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW


CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC



































....WWWWWWW.....WWWWWW.......WWWWWW......WWWWWW.....WWWWWW......WWWWWWWW
)golden";

// The test asks for a window of 300 by 120 and expects a console of 250 by 100, so this picture
// also checks the upper limit of the size; its header and cursor lines are 250 cells long, not
// 300. At this width nothing is cut: VLM0004-LONG-NAME and its title of 84 characters stand whole,
// without the mark. Of the 98 rows for records 30 are used, and the 68 empty ones below must all
// be here, in the text and again in the colours, to keep the status row on row 100.
inline constexpr std::string_view listGolden250x100 = R"golden(No.   Image Name                           Library Name                                                 Title                                                                                                                           Records 1-30 of 30
    1 VLM0001                              Harbour Collection                                           Fishing boats at first light
    2 VLM0002                              Harbour Collection                                           The lighthouse in a winter storm
    3 VLM0003                              Mountain Series                                              Glacier tongue below the north ridge
    4 VLM0004-LONG-NAME                    Mountain Series                                              A title long enough to be cut at eighty columns, and longer still for a wider window
    5 VLM0005                              Lib with a Tab                                               Café terrace on the old square
    6 VLM0006                              City Life                                                    Escape ←[2J and bell • shown as glyphs
    7 VLM0007                              City Life                                                    Quotes » and « stay glyphs
    8 VLM0008
    9 VLM0009                              Gardens                                                      Rose arch
   10 VLM0010                              Gardens                                                      Lily pond
   11 VLM0011                              Gardens                                                      The marker line holds it
   12 IMG1012                              Library 2                                                    Title number 12
   13 IMG1013                              Library 3                                                    Title number 13
   14 IMG1014                              Library 4                                                    Title number 14
   15 IMG1015                              Library 0                                                    Title number 15
   16 IMG1016                              Library 1                                                    Title number 16
   17 IMG1017                              Library 2                                                    Title number 17
   18 IMG1018                              Library 3                                                    Title number 18
   19 IMG1019                              Library 4                                                    Title number 19
   20 IMG1020                              Library 0                                                    Title number 20
   21 IMG1021                              Library 1                                                    Title number 21
   22 IMG1022                              Library 2                                                    Title number 22
   23 IMG1023                              Library 3                                                    Title number 23
   24 IMG1024                              Library 4                                                    Title number 24
   25 IMG1025                              Library 0                                                    Title number 25
   26 IMG1026                              Library 1                                                    Title number 26
   27 IMG1027                              Library 2                                                    Title number 27
   28 IMG1028                              Library 3                                                    Title number 28
   29 IMG1029                              Library 4                                                    Title number 29
   30 IMG1030                              Library 0                                                    Title number 30




































































      Enter Open     F Filter     G Go to     V View     P Print     Esc Back
--
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW


CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC































































































....WWWWWWW.....WWWWWW.......WWWWWW......WWWWWW.....WWWWWW......WWWWWWWW
)golden";

// Typing "harbour" after F keeps five records, whatever the letter case, and they keep their
// catalog numbers. The cursor goes from record 3 to the first hit at or after it, record 9, which
// is the third row because all the hits fit on the page. Where names the line that holds the text:
// the eighth line of record 9 is D5, as D1 is the fourth, and Mark is the marker line. For a hit
// in the library name the last column still shows the title. The found text is y, or c on the
// cursor row: 54 cells in, as the last column starts after 40 and "seen from the " takes 14.
inline constexpr std::string_view filterGolden80x25 = R"golden(No.   Image Name Library Name     Where Title, or the   5 records hold "HARBOUR"
    1 VLM0001    Harbour Collect» Lib   Fishing boats at first light
    2 VLM0002    Harbour Collect» Lib   The lighthouse in a winter storm
    9 VLM0009    Gardens          D5    seen from the harbour wall
   10 VLM0010    Gardens          L12   » the HARBOUR lights
   11 VLM0011    Gardens          Mark  'PA harbour


















      Enter Open     F Filter     G Go to     V View     P Print     Esc Back
--
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
.................yyyyyyy
.................yyyyyyy
CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCcccccccCCCCCCCCCCCCCCCCCCC
..............................................yyyyyyy
............................................yyyyyyy


















....WWWWWWW.....WWWWWW.......WWWWWW......WWWWWW.....WWWWWW......WWWWWWWW
)golden";

// The same five hits with wider columns: 5, 15, 26, 5 and 65 cells with four blanks between them,
// 120 in all. "Harbour Collection" now fits, and the header has room for the last column's whole
// name beside the count. The line of record 10 has 79 characters, still too many for 65, so its
// start is cut to bring the text into view, with ten cells before the text here against six at 80
// columns. The highlight must move with it: the last column starts after 55 cells, and ten more
// give the 65 dots before the y's.
inline constexpr std::string_view filterGolden120x40 = R"golden(No.   Image Name      Library Name               Where Title, or the line with the text         5 records hold "HARBOUR"
    1 VLM0001         Harbour Collection         Lib   Fishing boats at first light
    2 VLM0002         Harbour Collection         Lib   The lighthouse in a winter storm
    9 VLM0009         Gardens                    D5    seen from the harbour wall
   10 VLM0010         Gardens                    L12   »ames the HARBOUR lights
   11 VLM0011         Gardens                    Mark  'PA harbour

































      Enter Open     F Filter     G Go to     V View     P Print     Esc Back
--
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
......................yyyyyyy
......................yyyyyyy
CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCcccccccCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC
.................................................................yyyyyyy
...........................................................yyyyyyy

































....WWWWWWW.....WWWWWW.......WWWWWW......WWWWWW.....WWWWWW......WWWWWWWW
)golden";
