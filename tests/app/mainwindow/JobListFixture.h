// The job-list suites' fixture: a form with a report list view that has the job columns, and the job list
// over it. The suites make the form (MakeJobListForm) and then the job list with their converter.
#pragma once

#include <memory>

#include "AppTestSupport.h"
#include "ComCtrls.h"
#include "JobList.h"

class TJobListFixture : public TAppFixture {
protected:
    void MakeJobListForm()
    {
        Form = new TForm(Application);
        List = new TListView(Form);
        List->SetParent(Form);
        List->SetViewStyleProp(vsReport);
        AddJobColumns(List->Columns());
    }
    void TearDown() override
    {
        Jobs.reset();
        if (Form)
            Form->Free();
        TAppFixture::TearDown();
    }

    TForm* Form = nullptr;
    TListView* List = nullptr;
    std::unique_ptr<TJobList> Jobs;
};
