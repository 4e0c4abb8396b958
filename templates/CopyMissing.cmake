# Copies every .lrf file of SOURCE into TARGET unless TARGET already has a file of that name.
file(MAKE_DIRECTORY ${TARGET})
file(GLOB starters ${SOURCE}/*.lrf)
foreach(starter ${starters})
  get_filename_component(name ${starter} NAME)
  if(NOT EXISTS ${TARGET}/${name})
    file(COPY ${starter} DESTINATION ${TARGET})
  endif()
endforeach()
