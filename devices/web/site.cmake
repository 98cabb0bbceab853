# Makes the page's parts, as Emscripten links them, a site that works offline: the script
# and the wasm named for their content (cheque12-HASH.js and .wasm), the page pointed at
# them, and the service worker that keeps them, in a cache named for the page. A new build
# gets new names, so nothing stale is ever taken for it; the files of older builds go.
#   cmake -DPARTS=DIR -DSITE=DIR -DSOURCE=DIR -P site.cmake
# PARTS holds index.html, index.js and index.wasm; SOURCE is devices/web; SITE is the
# folder that is served, and holds nothing else.
foreach(part index.html index.js index.wasm)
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

file(READ ${PARTS}/index.html page)
string(REPLACE "src=\"index.js\"" "src=\"${js_NAME}\"" page "${page}")
string(REPLACE "wasm: 'index.wasm'" "wasm: '${wasm_NAME}'" page "${page}")
file(WRITE ${SITE}/index.html "${page}")

string(SHA256 VERSION "${page}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
set(FILES "'./', '${js_NAME}', '${wasm_NAME}', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'")
configure_file(${SOURCE}/sw.js.in ${SITE}/sw.js @ONLY)
