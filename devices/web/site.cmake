# Makes the page's parts, as Emscripten links them, a site that works offline: the script
# and the wasm named for their content (cheque12-HASH.js and .wasm), the page pointed at
# them, and the service worker that keeps them, in a cache named for the page. A new build
# gets new names, so nothing stale is ever taken for it; the files of older builds go.
#   cmake -DPARTS=DIR -DSITE=DIR -DSOURCE=DIR -P site.cmake
# PARTS holds index.html, index.js and index.wasm, and the paper work's paper.js and
# paper.wasm (named cheque12-check-HASH, loaded when first asked for); SOURCE is devices/web,
# whose node_modules hold zxing-wasm's reader (named cheque12-qr-HASH, loaded when a photo
# is first checked); SITE is the folder that is served, and holds nothing else.
foreach(part index.html index.js index.wasm paper.js paper.wasm)
  if(NOT EXISTS ${PARTS}/${part})
    message(FATAL_ERROR "${PARTS}/${part} is missing")
  endif()
endforeach()
file(GLOB older ${SITE}/cheque12-*.js ${SITE}/cheque12-*.wasm)
if(older)
  file(REMOVE ${older})
endif()

foreach(kind js wasm)
  file(SHA256 ${PARTS}/index.${kind} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  set(${kind}_NAME cheque12-${hash}.${kind})
  file(COPY_FILE ${PARTS}/index.${kind} ${SITE}/${${kind}_NAME})
endforeach()

foreach(kind js wasm)
  file(SHA256 ${PARTS}/paper.${kind} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  set(paper_${kind}_NAME cheque12-check-${hash}.${kind})
  file(COPY_FILE ${PARTS}/paper.${kind} ${SITE}/${paper_${kind}_NAME})
endforeach()

set(QR_READER_js ${SOURCE}/node_modules/zxing-wasm/dist/iife/reader/index.js)
set(QR_READER_wasm ${SOURCE}/node_modules/zxing-wasm/dist/reader/zxing_reader.wasm)
foreach(kind js wasm)
  set(from ${QR_READER_${kind}})
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "${from} is missing: run npm ci in ${SOURCE}")
  endif()
  file(SHA256 ${from} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  set(qr_${kind}_NAME cheque12-qr-${hash}.${kind})
  file(COPY_FILE ${from} ${SITE}/${qr_${kind}_NAME})
endforeach()

file(READ ${PARTS}/index.html page)
string(REPLACE "src=\"index.js\"" "src=\"${js_NAME}\"" page "${page}")
string(REPLACE "wasm: 'index.wasm'" "wasm: '${wasm_NAME}'" page "${page}")
string(REPLACE "paperScript: 'paper.js'" "paperScript: '${paper_js_NAME}'" page "${page}")
string(REPLACE "paperWasm: 'paper.wasm'" "paperWasm: '${paper_wasm_NAME}'" page "${page}")
string(REPLACE "qrScript: 'qr.js'" "qrScript: '${qr_js_NAME}'" page "${page}")
string(REPLACE "qrWasm: 'qr.wasm'" "qrWasm: '${qr_wasm_NAME}'" page "${page}")
file(WRITE ${SITE}/index.html "${page}")

string(SHA256 VERSION "${page}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
set(FILES "'./', '${js_NAME}', '${wasm_NAME}', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'")
# Kept once fetched: the paper work, which the page loads only when first asked for.
set(LATER_FILES "'${paper_js_NAME}', '${paper_wasm_NAME}', '${qr_js_NAME}', '${qr_wasm_NAME}'")
configure_file(${SOURCE}/sw.js.in ${SITE}/sw.js @ONLY)
