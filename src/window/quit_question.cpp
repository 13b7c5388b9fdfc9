/*
 * Picks the wording by language, then by whether exactly one download runs; the Arabic plural
 * leaves the number out.
 */
#include "window/quit_question.hpp"

namespace sanvir {

QuitQuestionText quit_question_text(std::size_t running, UiLanguage language) {
  if (language == UiLanguage::arabic)
    return {running == 1 ? "ما زال تنزيلٌ جاريًا. أتريد الخروج على أي حال؟ سيُلغى التنزيل."
                         : "ما زالت تنزيلات جارية. أتريد الخروج على أي حال؟ ستُلغى التنزيلات.",
            "خروج", "مواصلة الانتظار"};
  // Any count but 1 takes the plural, so 3 begins "3 downloads are still in progress".
  return {running == 1 ? "A download is still in progress. Quit anyway? The download will be cancelled."
                       : std::to_string(running) +
                             " downloads are still in progress. Quit anyway? The downloads will be cancelled.",
          "Quit", "Keep waiting"};
}

}  // namespace sanvir
