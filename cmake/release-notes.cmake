# The releases of NEWS, for the metainfo's <releases> and the packages'
# changelogs. NEWS holds one entry per release, newest first:
#   planet 1.0.0 (2027-01-02)
#
#     * An item, which may go on
#       over indented lines.
# Sets PLANET_RELEASES (the versions, newest first) and, for each version V,
# PLANET_RELEASE_<V>_DATE (YYYY-MM-DD) and PLANET_RELEASE_<V>_ITEMS (a list of
# texts, each holding the item's lines as NEWS wraps them, joined by newlines). Stops with an error when NEWS is missing, holds no entry,
# or its newest entry is not the project's version.

set(PLANET_RELEASES)
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS planet_news_lines ENCODING UTF-8)
set(planet_news_version "")
foreach(line IN LISTS planet_news_lines)
  if(line MATCHES "^planet ([0-9][0-9A-Za-z.~+]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    set(planet_news_version ${CMAKE_MATCH_1})
    list(APPEND PLANET_RELEASES ${planet_news_version})
    set(PLANET_RELEASE_${planet_news_version}_DATE ${CMAKE_MATCH_2})
    set(PLANET_RELEASE_${planet_news_version}_ITEMS)
  elseif(planet_news_version AND line MATCHES "^  \\* (.*)$")
    # A list item may not hold CMake's list separator.
    string(REPLACE ";" "," item "${CMAKE_MATCH_1}")
    list(APPEND PLANET_RELEASE_${planet_news_version}_ITEMS "${item}")
  elseif(planet_news_version AND line MATCHES "^    +(.*)$")
    string(REPLACE ";" "," more "${CMAKE_MATCH_1}")
    list(POP_BACK PLANET_RELEASE_${planet_news_version}_ITEMS item)
    list(APPEND PLANET_RELEASE_${planet_news_version}_ITEMS "${item}\n${more}")
  endif()
endforeach()
if(NOT PLANET_RELEASES)
  message(FATAL_ERROR "NEWS has no entry of the form \"planet VERSION (YYYY-MM-DD)\"")
endif()
list(GET PLANET_RELEASES 0 planet_news_version)
if(NOT planet_news_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS's newest entry is planet ${planet_news_version}, but the project is "
    "${PROJECT_VERSION}: add the entry for ${PROJECT_VERSION} to NEWS")
endif()

# The date of a release in RFC 2822 form at midnight UTC ("Sat, 02 Jan 2027
# 00:00:00 +0000", Debian's changelog) and in rpm's form ("Sat Jan 02 2027").
function(planet_release_dates date rfc2822_var rpm_var)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" ignored "${date}")
  set(y ${CMAKE_MATCH_1})
  set(mm ${CMAKE_MATCH_2})
  set(dd ${CMAKE_MATCH_3})
  # No leading zeros in math(EXPR).
  string(REGEX REPLACE "^0" "" m "${mm}")
  string(REGEX REPLACE "^0" "" d "${dd}")
  # Sakamoto's day of the week: 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${m} - 1")
  list(GET offsets ${index} offset)
  set(yy ${y})
  if(m LESS 3)
    math(EXPR yy "${y} - 1")
  endif()
  math(EXPR weekday "(${yy} + ${yy} / 4 - ${yy} / 100 + ${yy} / 400 + ${offset} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} day_name)
  list(GET months ${index} month_name)
  set(${rfc2822_var} "${day_name}, ${dd} ${month_name} ${y} 00:00:00 +0000" PARENT_SCOPE)
  set(${rpm_var} "${day_name} ${month_name} ${dd} ${y}" PARENT_SCOPE)
endfunction()
