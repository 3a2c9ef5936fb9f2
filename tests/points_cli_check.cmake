# zavik-points as a script uses it: a comma list in, a format out; a bad line
# and an unknown format give exit status 2 and one line on standard error.
file(WRITE ${WORK}/good.txt "12,7\n 100 , 101 \n\n0,199")
execute_process(COMMAND ${TOOL} --format svg --size 640x480 ${WORK}/good.txt
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "viewBox=\"0 0 640 480\"" OR NOT out MATCHES "points=\"12,7 100,101 0,199\"")
  message(FATAL_ERROR "svg: ${status}\n${out}\n${err}")
endif()
execute_process(COMMAND ${TOOL} --format json INPUT_FILE ${WORK}/good.txt
                OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "{\"width\": 101, \"height\": 200, \"points\": [[12, 7], [100, 101], [0, 199]]}\n")
  message(FATAL_ERROR "json from standard input, size from the points: ${status}\n${out}")
endif()
file(WRITE ${WORK}/bad.txt "1,1\nhoek 3\n")
execute_process(COMMAND ${TOOL} --format c ${WORK}/bad.txt OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err STREQUAL "zavik-points: line 2 is no point x,y: hoek 3\n")
  message(FATAL_ERROR "bad line: ${status}\n${out}\n${err}")
endif()
execute_process(COMMAND ${TOOL} --format xml ${WORK}/good.txt ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT err MATCHES "formats: c, qt, svg, html, css, json, pascal, coco, yolo, geojson, labelme\n$")
  message(FATAL_ERROR "unknown format: ${status}\n${err}")
endif()

# Other tools' formats: a comma list through COCO and YOLO to labelme and
# to Pascal gives the points again (YOLO keeps class numbers, no names); the pixel convention is each
# format's unless --pixel says; a traced outline's corners stay corners.
file(WRITE ${WORK}/square.txt "10,10\n30,10\n30,30\n10,30\n")
execute_process(COMMAND ${TOOL} convert --format coco --size 64x48 ${WORK}/square.txt OUTPUT_FILE ${WORK}/square.coco RESULT_VARIABLE status)
execute_process(COMMAND ${TOOL} convert ${WORK}/square.coco --format yolo OUTPUT_FILE ${WORK}/square.yolo RESULT_VARIABLE status2)
execute_process(COMMAND ${TOOL} convert ${WORK}/square.yolo --size 64x48 --format labelme OUTPUT_FILE ${WORK}/square.labelme RESULT_VARIABLE status3)
execute_process(COMMAND ${TOOL} convert ${WORK}/square.labelme --format pascal OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status4)
file(READ ${WORK}/square.yolo yolo)
if(NOT status EQUAL 0 OR NOT status2 EQUAL 0 OR NOT status3 EQUAL 0 OR NOT status4 EQUAL 0
   OR NOT yolo STREQUAL "0 0.164063 0.218750 0.476563 0.218750 0.476563 0.635417 0.164063 0.635417\n"
   OR NOT out MATCHES "Klasse0\\[0\\]\\.X:=10;[\r\n]+Klasse0\\[0\\]\\.Y:=10;[\r\n]+Klasse0\\[1\\]\\.X:=30;")
  message(FATAL_ERROR "coco, yolo, labelme: ${status} ${status2} ${status3} ${status4}\n${yolo}\n${out}\n${err}")
endif()
execute_process(COMMAND ${TOOL} convert --format labelme --pixel centre ${WORK}/square.txt OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "10\\.5,[ \n]*10\\.5")
  message(FATAL_ERROR "labelme with centres: ${status}\n${out}")
endif()
execute_process(COMMAND ${TOOL} trace ${CORPUS}/bmp/form-40-24.bmp --seed 1,1 --format labelme OUTPUT_VARIABLE out RESULT_VARIABLE status)
execute_process(COMMAND ${TOOL} trace ${CORPUS}/bmp/form-40-24.bmp --seed 1,1 --format yolo OUTPUT_VARIABLE yolo RESULT_VARIABLE status2)
# The traced pixel 1,1 as labelme's and the YOLO tools' masks fill it: its
# rectangle; the centre of its one edge pixel.
if(NOT status EQUAL 0 OR NOT out MATCHES "rectangle" OR NOT out MATCHES "\\[[ \n]*1,[ \n]*1[ \n]*\\]" OR NOT status2 EQUAL 0
   OR NOT yolo STREQUAL "0 0.300000 0.500000\n")
  message(FATAL_ERROR "trace's corners: ${status} ${status2}\n${out}\n${yolo}")
endif()
foreach(case "--format;coco;--pixel;middle;${WORK}/square.txt;--pixel wants corner or centre, not \"middle\""
              "--format;labelme;${WORK}/square.yolo;Not a usable outlines file: YOLO counts in fractions of the picture"
              "--format;c;--size;64x48;${WORK}/bad.coco;Not a usable outlines file: annotations\\[0\\].segmentation\\[0\\]\\[1\\] is no number in range")
  list(POP_BACK case expected)
  if(NOT EXISTS ${WORK}/bad.coco)
    file(WRITE ${WORK}/bad.coco "{\"images\": [], \"annotations\": [{\"segmentation\": [[1, null, 3, 4, 5, 6]]}]}")
  endif()
  execute_process(COMMAND ${TOOL} convert ${case} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "^zavik-points: ${expected}[^\n]*\n$")
    message(FATAL_ERROR "convert ${case}: ${status}\n${out}\n${err}")
  endif()
endforeach()

# A COCO file of two pictures is read for one: --image says which, by id or
# name; without it the tool names them and stops.
file(WRITE ${WORK}/twee.coco "{\"images\": [{\"id\": 1, \"file_name\": \"a.jpg\", \"width\": 50, \"height\": 40}, {\"id\": 7, \"file_name\": \"b.jpg\", \"width\": 60, \"height\": 30}], \"annotations\": [{\"image_id\": 1, \"segmentation\": [[1, 1, 9, 1, 9, 9]]}, {\"image_id\": 7, \"segmentation\": [[2, 2, 8, 2, 8, 8]]}]}")
execute_process(COMMAND ${TOOL} convert ${WORK}/twee.coco --format json ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT err STREQUAL "zavik-points: the file holds 2 pictures: a.jpg (1), b.jpg (7); say which with --image NAME|ID\n")
  message(FATAL_ERROR "two pictures without --image: ${status}\n${err}")
endif()
foreach(choice 7 b.jpg)
  execute_process(COMMAND ${TOOL} convert ${WORK}/twee.coco --image ${choice} --format json --input-pixel corner
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "{\"width\": 60, \"height\": 30, \"outlines\": [{\"name\": \"Punten\", \"role\": \"Vorm\", \"points name\": \"corners\", \"points\": [[2, 2], [8, 2], [8, 8]]}]}\n")
    message(FATAL_ERROR "--image ${choice}: ${status}\n${out}\n${err}")
  endif()
endforeach()

# Labels go out as YOLO classes in the order of --classes (one a line) and
# come back from it; a label not in it is refused.
file(WRITE ${WORK}/klassen.txt "schotel\r\ncup\n\n")
file(WRITE ${WORK}/koppen.labelme "{\"imageWidth\": 40, \"imageHeight\": 30, \"shapes\": [{\"label\": \"cup\", \"points\": [[1, 1], [9, 1], [9, 9]]}, {\"label\": \"schotel\", \"points\": [[1, 11], [19, 11], [19, 19]]}]}")
execute_process(COMMAND ${TOOL} convert ${WORK}/koppen.labelme --format yolo --classes ${WORK}/klassen.txt OUTPUT_FILE ${WORK}/koppen.yolo RESULT_VARIABLE status)
file(READ ${WORK}/koppen.yolo yolo)
execute_process(COMMAND ${TOOL} convert ${WORK}/koppen.yolo --size 40x30 --classes ${WORK}/klassen.txt --format labelme OUTPUT_VARIABLE out RESULT_VARIABLE status2)
if(NOT status EQUAL 0 OR NOT yolo MATCHES "^1 [^\n]*\n0 " OR NOT status2 EQUAL 0 OR NOT out MATCHES "\"label\": \"cup\"" OR NOT out MATCHES "\"label\": \"schotel\"")
  message(FATAL_ERROR "--classes: ${status} ${status2}\n${yolo}\n${out}")
endif()
file(WRITE ${WORK}/alleen.txt "schotel\n")
execute_process(COMMAND ${TOOL} convert ${WORK}/koppen.labelme --format yolo --classes ${WORK}/alleen.txt ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT err STREQUAL "zavik-points: \"cup\" is not among the classes\n")
  message(FATAL_ERROR "a label beyond --classes: ${status}\n${err}")
endif()
# A comma list's one outline, Punten, is no class of such a list either; a
# list beyond 1 MB is refused, never cut.
execute_process(COMMAND ${TOOL} convert ${WORK}/square.txt --size 64x48 --format yolo --classes ${WORK}/alleen.txt
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err STREQUAL "zavik-points: \"Punten\" is not among the classes\n")
  message(FATAL_ERROR "a comma list beyond --classes: ${status}\n${out}\n${err}")
endif()
string(REPEAT "schotel\n" 131073 many)
file(WRITE ${WORK}/veel.txt "${many}")
execute_process(COMMAND ${TOOL} convert ${WORK}/koppen.labelme --format yolo --classes ${WORK}/veel.txt
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "^zavik-points: --classes: [^\n]*veel.txt is larger than 1 MB\n$")
  message(FATAL_ERROR "a list of classes beyond 1 MB: ${status}\n${out}\n${err}")
endif()

# trace: the outline of the region at the seed; bad input is exit status 2.
execute_process(COMMAND ${TOOL} trace ${CORPUS}/bmp/form-40-24.bmp --seed 1,1 --format json
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "{\"width\": 5, \"height\": 3, \"points\": [[1, 1], [2, 1], [2, 2], [1, 2]]}\n")
  message(FATAL_ERROR "trace: ${status}\n${out}\n${err}")
endif()
foreach(case "${CORPUS}/bmp/alphabitfields.bmp;--seed;0,0;the region covers the whole picture"
              "${CORPUS}/bmp/form-40-24.bmp;--seed;9,9;the seed 9,9 lies outside the picture"
              "${WORK}/nothing-here.bmp;--seed;0,0;Cannot open file")
  list(GET case 3 expected)
  list(SUBLIST case 0 3 args)
  execute_process(COMMAND ${TOOL} trace ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "^zavik-points: ${expected}[^\n]*\n$")
    message(FATAL_ERROR "trace ${args}: ${status}\n${out}\n${err}")
  endif()
endforeach()

# livewire: the path along the edges through the anchors, simplified as
# trace does, every anchor one of its points. The square's edge is the ring
# of white pixels round it; anchors on the square's corner pixels are
# reached from it.
set(SQUARE ${CORPUS}/bmp/livewire-square.bmp)
execute_process(COMMAND ${TOOL} livewire ${SQUARE} --anchor 4,3 --anchor 11,8 --deviation 0.5 --format json
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "{\"width\": 16, \"height\": 12, \"points\": [[4, 3], [3, 5], [3, 8], [5, 9], [10, 9], [11, 8]]}\n")
  message(FATAL_ERROR "livewire open: ${status}\n${out}\n${err}")
endif()
execute_process(COMMAND ${TOOL} livewire ${SQUARE} --anchor 4,3 --anchor 11,3 --anchor 11,8 --anchor 4,8 --closed --deviation 0.5
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "4,3\n6,2\n11,2\n11,3\n12,5\n12,8\n11,8\n9,9\n5,9\n4,8\n3,6\n3,4\n")
  message(FATAL_ERROR "livewire closed: ${status}\n${out}\n${err}")
endif()
foreach(case "${SQUARE};--anchor;4,3;livewire wants two or more --anchor X,Y"
              "${SQUARE};--anchor;4,3;--anchor;16,3;the anchor 16,3 lies outside the picture"
              "${WORK}/nothing-here.bmp;--anchor;1,1;--anchor;2,2;Cannot open file"
              "${SQUARE};--anchor;4,x;--anchor;2,2;--anchor wants X,Y, not \"4,x\""
              "${SQUARE};--anchor;1,1;--anchor;2,2;--anchor;3,1;--closed;--points;2;--points wants 3 or more"
              "${SQUARE};--anchor;1,1;--anchor;2,2;--points;2;--closed;--points wants 3 or more for a closed path"
              "${SQUARE};--anchor;1,1;--anchor;2,2;--anchor;3,1;--points;2;--points wants 3 or more for 3 anchors")
  list(POP_BACK case expected)
  execute_process(COMMAND ${TOOL} livewire ${case} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "^zavik-points: ${expected}[^\n]*\n$")
    message(FATAL_ERROR "livewire ${case}: ${status}\n${out}\n${err}")
  endif()
endforeach()

# At the edges: lines ended by CR alone, "-" for standard input, a bad line
# cut to 80 characters with its control characters written out, numbers that
# are not finite, a deviation that would leave fewer than three points, a
# full standard output, and too little memory.
execute_process(COMMAND sh -c "printf '1,2\\r3,4\\r5,6' | '${TOOL}' --format json -"
                OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "{\"width\": 6, \"height\": 7, \"points\": [[1, 2], [3, 4], [5, 6]]}\n")
  message(FATAL_ERROR "CR lines from -: ${status}\n${out}")
endif()
execute_process(COMMAND sh -c "printf '1,1\\n'; head -c 100000 /dev/zero | tr '\\000' x; printf '\\033[31m\\n'"
                OUTPUT_FILE ${WORK}/long.txt)
execute_process(COMMAND ${TOOL} --format c ${WORK}/long.txt ERROR_VARIABLE err RESULT_VARIABLE status)
string(REPEAT "x" 80 eighty)
if(NOT status EQUAL 2 OR NOT err STREQUAL "zavik-points: line 2 is no point x,y: ${eighty}…\n")
  message(FATAL_ERROR "a long line: ${status}\n${err}")
endif()
execute_process(COMMAND sh -c "printf '1,1\\n\\033[31m,2\\n' | '${TOOL}' --format c" ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT err STREQUAL "zavik-points: line 2 is no point x,y: \\x1b[31m,2\n")
  message(FATAL_ERROR "an escape sequence: ${status}\n${err}")
endif()
foreach(value nan inf -inf)
  execute_process(COMMAND ${TOOL} trace ${CORPUS}/bmp/form-40-24.bmp --seed 1,1 --deviation ${value}
                  ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 2 OR NOT err MATCHES "--deviation wants a number of pixels")
    message(FATAL_ERROR "--deviation ${value}: ${status}\n${err}")
  endif()
endforeach()
foreach(choice "--deviation;50" "--points;3")
  execute_process(COMMAND ${TOOL} trace ${CORPUS}/bmp/form-40-24.bmp --seed 1,1 ${choice}
                  OUTPUT_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "1,1\n2,1\n2,2\n")
    message(FATAL_ERROR "three points at ${choice}: ${status}\n${out}")
  endif()
endforeach()
# Each command that simplifies takes one way of saying how far.
foreach(run "trace;--seed;1,1" "livewire;--anchor;1,1;--anchor;3,3" "cutout;--box;0,0,30,20")
  list(GET run 0 command)
  execute_process(COMMAND ${TOOL} ${run} ${CORPUS}/bmp/form-40-24.bmp --deviation 1 --points 5
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 2 OR NOT out STREQUAL ""
     OR NOT err STREQUAL "zavik-points: ${command} takes --deviation or --points, not both\n")
    message(FATAL_ERROR "${command} with both: ${status}\n${err}")
  endif()
endforeach()
foreach(run "--format json ${WORK}/good.txt" "trace ${CORPUS}/bmp/form-40-24.bmp --seed 1,1")
  execute_process(COMMAND sh -c "'${TOOL}' ${run} > /dev/full" ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 1 OR NOT err STREQUAL "zavik-points: Stream write error\n")
    message(FATAL_ERROR "${run} into a full device: ${status}\n${err}")
  endif()
endforeach()
# Input past the cap is refused after a byte beyond it, within little
# memory (AddressSanitizer reserves more address space than the limit allows).
if(NOT SANITIZE)
  execute_process(COMMAND sh -c "ulimit -v 400000; head -c 600000000 /dev/zero | '${TOOL}' --format json"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 2 OR NOT err STREQUAL "zavik-points: Not a usable outlines file: larger than 64 MB\n")
    message(FATAL_ERROR "past the cap: ${status}\n${err}")
  endif()
endif()
