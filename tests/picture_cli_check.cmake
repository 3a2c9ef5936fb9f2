# zavik-picture at its edges, as a script or a user at a shell meets them.
function(expect_run what expected_status)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${what}: exit ${status}, wanted ${expected_status}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# A JPEG: its coding and components, then the bitmap it becomes.
expect_run("jpeg info" 0 ${TOOL} info ${CORPUS}/jpeg/baseline420.jpg)
if(NOT out STREQUAL "kind: JPEG\ncoding: sequential, Huffman\nwidth: 40\nheight: 24\ncomponents: 3, YCbCr, sampling 2x2 1x1 1x1\nas a bitmap: 40 x 24, 24 bits per pixel\n")
  message(FATAL_ERROR "jpeg info:\n${out}")
endif()
expect_run("grey jpeg info" 0 ${TOOL} info ${CORPUS}/jpeg/grey.jpg)
if(NOT out MATCHES "components: 1, greyscale, sampling 1x1\nas a bitmap: 40 x 24, 8 bits per pixel, palette of 236\n$")
  message(FATAL_ERROR "grey jpeg info:\n${out}")
endif()
# A run-length BMP: 8 bits and a palette in the file, 24 bits as a bitmap.
expect_run("rle info" 0 ${TOOL} info ${CORPUS}/bmp/rle8.bmp)
if(NOT out MATCHES "bits per pixel: 8\ncompression: RLE8\npalette: [0-9]+\nas a bitmap: 6 x 4, 24 bits per pixel\n$")
  message(FATAL_ERROR "rle info:\n${out}")
endif()

# convert photo.jpg photo.jpg: refused, the photo stays as it was.
file(COPY ${CORPUS}/jpeg/baseline420.jpg DESTINATION ${WORK})
file(SHA256 ${WORK}/baseline420.jpg before)
expect_run("convert into a jpeg name" 1 ${TOOL} convert ${WORK}/baseline420.jpg ${WORK}/baseline420.jpg)
file(SHA256 ${WORK}/baseline420.jpg after)
if(NOT before STREQUAL after OR NOT err STREQUAL "zavik-picture: Cannot save a picture as a .jpg file: pictures are saved as BMP or PNG\n")
  message(FATAL_ERROR "convert into a jpeg name: ${err}")
endif()

# Standard output that cannot be written is an error.
expect_run("info into a full device" 1 sh -c "'${TOOL}' info '${CORPUS}/bmp/form-12-8.bmp' > /dev/full")
if(NOT err STREQUAL "zavik-picture: Stream write error\n")
  message(FATAL_ERROR "info into a full device: ${err}")
endif()

# A name in Latin-1, not UTF-8: read and written by its bytes.
expect_run("latin-1 name" 0 sh -c
  "cd '${WORK}' && cp '${CORPUS}/bmp/form-12-8.bmp' \"$(printf 'caf\\351.bmp')\" && '${TOOL}' convert \"$(printf 'caf\\351.bmp')\" \"$(printf 'caf\\351-2.bmp')\" && '${TOOL}' info \"$(printf 'caf\\351-2.bmp')\"")
if(NOT out MATCHES "^kind: BMP\nheader: core")
  message(FATAL_ERROR "latin-1 name:\n${out}")
endif()
